// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyTables.h"

#include <algorithm>

namespace vexlo::keys {

namespace {

// Windows-style virtual-key codes used in the tables.
namespace vk {
// Folds hand-written key lists into lookup tables at compile time and translates between key forms
// by searching them. NewKeyList, kOtherKeys and kF13 fill KeyInfoTable, one row per KeyIndex;
// VkTable and kFirstRowOfDeviceCode are inverted from its columns, and MainKeyList is joined to
// NewKeyList by control id. Definition order matters, because a builder can only read tables whose
// values are already defined. At run time the functions go from code to index to row, or back
// through an inverted table, where index 0 means no key because row 0 stays empty.
constexpr uint8_t Cancel = 0x03, Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
constexpr uint8_t Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14;
constexpr uint8_t Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr uint8_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, Snapshot = 0x2C;
// There are no constants for letters and digits: their virtual-key codes equal their ASCII
// characters, so the tables use 'A' or '1' directly.
constexpr uint8_t Insert = 0x2D, Delete = 0x2E, LWin = 0x5B, RWin = 0x5C, Apps = 0x5D;
constexpr uint8_t Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E;
constexpr uint8_t Divide = 0x6F, F1 = 0x70, NumLock = 0x90, Scroll = 0x91;
constexpr uint8_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3;
constexpr uint8_t LMenu = 0xA4, RMenu = 0xA5;
constexpr uint8_t Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE;
constexpr uint8_t Oem2 = 0xBF, Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE;
constexpr uint8_t Oem102 = 0xE2;
// Function keys are consecutive and n counts from 1, so F(12) is 0x70 + 11 = 0x7B.
constexpr uint8_t F(int n)
{
    return static_cast<uint8_t>(F1 + n - 1);
}
// n is the digit itself, 0 to 9: Numpad(9) is 0x69. The next code, 0x6A, is already Multiply.
constexpr uint8_t Numpad(int n)
{
    return static_cast<uint8_t>(Numpad0 + n);
}
} // namespace vk

// Device codes of the keyboard page for keys named by their letter or digit.
constexpr uint8_t HidLetter(char c)
{
    // Expects an upper-case letter: 'A' gives 0x04 and 'Z' gives 0x04 + 25 = 0x1D. A lower-case
    // letter would land in the codes of other keys.
    return static_cast<uint8_t>(0x04 + (c - 'A'));
}
constexpr uint8_t HidDigit(int d)
{
    // Zero comes after nine in this numbering, not before one: 1 gives 0x1E, 9 gives 0x26 and 0
    // gives 0x27, hence the separate case.
    return static_cast<uint8_t>(d == 0 ? 0x27 : 0x1E + d - 1);
}
constexpr uint8_t HidF(int n)
{
    // Covers F1 to F12, 0x3A to 0x45. The next code, 0x46, belongs to Print Screen in NewKeyList,
    // so n must not exceed 12.
    return static_cast<uint8_t>(0x3A + n - 1);
}
constexpr uint8_t HidNumpad(int d)
{
    // Same order as the digit row, with zero last: 1 gives 0x59, 9 gives 0x61 and 0 gives 0x62.
    return static_cast<uint8_t>(d == 0 ? 0x62 : 0x59 + d - 1);
}

// Must stay different from the ids in kMainKeyIds, because BuildMainKeyList joins on controlId.
// That is how Break stays out of the button list.
constexpr int kNoButton = 0;

} // namespace

// clang-format off
constexpr std::array<NewKey, kNewKeyCount> NewKeyList = {{
    {0x01E, "IDS_KEYBOARD_A", 'A', 'A', HidLetter('A'), 1058},
    {0x030, "IDS_KEYBOARD_B", 'B', 'B', HidLetter('B'), 1075},
    {0x02E, "IDS_KEYBOARD_C", 'C', 'C', HidLetter('C'), 1073},
    {0x020, "IDS_KEYBOARD_D", 'D', 'D', HidLetter('D'), 1060},
    {0x012, "IDS_KEYBOARD_E", 'E', 'E', HidLetter('E'), 1046},
    {0x021, "IDS_KEYBOARD_F", 'F', 'F', HidLetter('F'), 1061},
    {0x022, "IDS_KEYBOARD_G", 'G', 'G', HidLetter('G'), 1062},
    {0x023, "IDS_KEYBOARD_H", 'H', 'H', HidLetter('H'), 1063},
    {0x017, "IDS_KEYBOARD_I", 'I', 'I', HidLetter('I'), 1051},
    {0x024, "IDS_KEYBOARD_J", 'J', 'J', HidLetter('J'), 1064},
    {0x025, "IDS_KEYBOARD_K", 'K', 'K', HidLetter('K'), 1065},
    {0x026, "IDS_KEYBOARD_L", 'L', 'L', HidLetter('L'), 1066},
    {0x032, "IDS_KEYBOARD_M", 'M', 'M', HidLetter('M'), 1077},
    {0x031, "IDS_KEYBOARD_N", 'N', 'N', HidLetter('N'), 1076},
    {0x018, "IDS_KEYBOARD_O", 'O', 'O', HidLetter('O'), 1052},
    {0x019, "IDS_KEYBOARD_P", 'P', 'P', HidLetter('P'), 1053},
    {0x010, "IDS_KEYBOARD_Q", 'Q', 'Q', HidLetter('Q'), 1044},
    {0x013, "IDS_KEYBOARD_R", 'R', 'R', HidLetter('R'), 1047},
    {0x01F, "IDS_KEYBOARD_S", 'S', 'S', HidLetter('S'), 1059},
    {0x014, "IDS_KEYBOARD_T", 'T', 'T', HidLetter('T'), 1048},
    {0x016, "IDS_KEYBOARD_U", 'U', 'U', HidLetter('U'), 1050},
    {0x02F, "IDS_KEYBOARD_V", 'V', 'V', HidLetter('V'), 1074},
    {0x011, "IDS_KEYBOARD_W", 'W', 'W', HidLetter('W'), 1045},
    {0x02D, "IDS_KEYBOARD_X", 'X', 'X', HidLetter('X'), 1072},
    {0x015, "IDS_KEYBOARD_Y", 'Y', 'Y', HidLetter('Y'), 1049},
    {0x02C, "IDS_KEYBOARD_Z", 'Z', 'Z', HidLetter('Z'), 1071},
    {0x002, "IDS_KEYBOARD_1", '1', '1', HidDigit(1), 1030},
    {0x003, "IDS_KEYBOARD_2", '2', '2', HidDigit(2), 1031},
    {0x004, "IDS_KEYBOARD_3", '3', '3', HidDigit(3), 1032},
    {0x005, "IDS_KEYBOARD_4", '4', '4', HidDigit(4), 1033},
    {0x006, "IDS_KEYBOARD_5", '5', '5', HidDigit(5), 1034},
    {0x007, "IDS_KEYBOARD_6", '6', '6', HidDigit(6), 1035},
    {0x008, "IDS_KEYBOARD_7", '7', '7', HidDigit(7), 1036},
    {0x009, "IDS_KEYBOARD_8", '8', '8', HidDigit(8), 1037},
    {0x00A, "IDS_KEYBOARD_9", '9', '9', HidDigit(9), 1038},
    {0x00B, "IDS_KEYBOARD_0", '0', '0', HidDigit(0), 1039},
    {0x01C, "IDS_KEYBOARD_ENTER", vk::Return, vk::Return, 0x28, 1070},
    {0x001, "IDS_KEYBOARD_ESC", vk::Escape, vk::Escape, 0x29, 1022},
    {0x00E, "IDS_KEYBOARD_BS", vk::Back, vk::Back, 0x2A, 1043},
    {0x00F, "IDS_KEYBOARD_TAB", vk::Tab, vk::Tab, 0x2B, 1056},
    {0x039, "IDS_KEYBOARD_SPACE", vk::Space, vk::Space, 0x2C, 1090},
    {0x00C, "IDS_KEYBOARD_MINUS", vk::OemMinus, vk::OemMinus, 0x2D, 1040},
    {0x00D, "IDS_KEYBOARD_EQU", vk::OemPlus, vk::OemPlus, 0x2E, 1041},
    {0x01A, "IDS_KEYBOARD_SB1", vk::Oem4, vk::Oem4, 0x2F, 1054},
    {0x01B, "IDS_KEYBOARD_SB2", vk::Oem6, vk::Oem6, 0x30, 1055},
    {0x02B, "IDS_KEYBOARD_AV", vk::Oem5, vk::Oem5, 0x31, 1042},
    {0x027, "IDS_KEYBOARD_SEM", vk::Oem1, vk::Oem1, 0x33, 1067},
    {0x028, "IDS_KEYBOARD_QUOT", vk::Oem7, vk::Oem7, 0x34, 1068},
    {0x029, "IDS_KEYBOARD_AID1", vk::Oem3, vk::Oem3, 0x35, 1029},
    {0x033, "IDS_KEYBOARD_COMMA", vk::OemComma, vk::OemComma, 0x36, 1078},
    {0x034, "IDS_KEYBOARD_PER", vk::OemPeriod, vk::OemPeriod, 0x37, 1079},
    {0x035, "IDS_KEYBOARD_VIR", vk::Oem2, vk::Oem2, 0x38, 1080},
    {0x03B, "IDS_KEYBOARD_F1", vk::F(1), vk::F(1), HidF(1), 1010},
    {0x03C, "IDS_KEYBOARD_F2", vk::F(2), vk::F(2), HidF(2), 1011},
    {0x03D, "IDS_KEYBOARD_F3", vk::F(3), vk::F(3), HidF(3), 1012},
    {0x03E, "IDS_KEYBOARD_F4", vk::F(4), vk::F(4), HidF(4), 1013},
    {0x03F, "IDS_KEYBOARD_F5", vk::F(5), vk::F(5), HidF(5), 1014},
    {0x040, "IDS_KEYBOARD_F6", vk::F(6), vk::F(6), HidF(6), 1015},
    {0x041, "IDS_KEYBOARD_F7", vk::F(7), vk::F(7), HidF(7), 1023},
    {0x042, "IDS_KEYBOARD_F8", vk::F(8), vk::F(8), HidF(8), 1024},
    {0x043, "IDS_KEYBOARD_F9", vk::F(9), vk::F(9), HidF(9), 1025},
    {0x044, "IDS_KEYBOARD_F10", vk::F(10), vk::F(10), HidF(10), 1026},
    {0x057, "IDS_KEYBOARD_F11", vk::F(11), vk::F(11), HidF(11), 1027},
    {0x058, "IDS_KEYBOARD_F12", vk::F(12), vk::F(12), HidF(12), 1028},
    {0x137, "IDS_KEYBOARD_PRINT", vk::Snapshot, vk::Snapshot, 0x46, 1091},
    {0x045, "IDS_KEYBOARD_PAUSE", vk::Pause, vk::Pause, 0x48, 1093},
    {0x146, "IDS_KEYBOARD_BREAK", vk::Cancel, vk::Cancel, 0x48, kNoButton},
    {0x152, "IDS_KEYBOARD_INSERT", vk::Insert, vk::Insert, 0x49, 1094},
    {0x153, "IDS_KEYBOARD_DELETE", vk::Delete, vk::Delete, 0x4C, 1097},
    {0x147, "IDS_KEYBOARD_HOME", vk::Home, vk::Home, 0x4A, 1095},
    {0x14F, "IDS_KEYBOARD_END", vk::End, vk::End, 0x4D, 1098},
    {0x149, "IDS_KEYBOARD_PAGE_UP", vk::Prior, vk::Prior, 0x4B, 1096},
    {0x151, "IDS_KEYBOARD_PAGE_DOWN", vk::Next, vk::Next, 0x4E, 1099},
    {0x148, "IDS_KEYBOARD_UP", vk::Up, vk::Up, 0x52, 1103},
    {0x150, "IDS_KEYBOARD_DOWN", vk::Down, vk::Down, 0x51, 1101},
    {0x14B, "IDS_KEYBOARD_LEFT", vk::Left, vk::Left, 0x50, 1100},
    {0x14D, "IDS_KEYBOARD_RIGHT", vk::Right, vk::Right, 0x4F, 1102},
    {0x046, "IDS_KEYBOARD_SCROLL", vk::Scroll, vk::Scroll, 0x47, 1092},
    {0x03A, "IDS_KEYBOARD_CAPS", vk::Capital, vk::Capital, 0x39, 1069},
    {0x145, "IDS_KEYBOARD_NUM", vk::NumLock, vk::NumLock, 0x53, 1104},
    {0x135, "IDS_KEYBOARD_S_VIR", vk::Divide, vk::Divide, 0x54, 1105},
    {0x037, "IDS_KEYBOARD_S_AST", vk::Multiply, vk::Multiply, 0x55, 1106},
    {0x04A, "IDS_KEYBOARD_S_MINUS", vk::Subtract, vk::Subtract, 0x56, 1107},
    {0x04E, "IDS_KEYBOARD_S_PLUS", vk::Add, vk::Add, 0x57, 1111},
    {0x11C, "IDS_KEYBOARD_S_ENTER", vk::Return, vk::Return, 0x58, 1118},
    {0x04F, "IDS_KEYBOARD_S_1", vk::Numpad(1), vk::End, HidNumpad(1), 1115},
    {0x050, "IDS_KEYBOARD_S_2", vk::Numpad(2), vk::Down, HidNumpad(2), 1116},
    {0x051, "IDS_KEYBOARD_S_3", vk::Numpad(3), vk::Next, HidNumpad(3), 1117},
    {0x04B, "IDS_KEYBOARD_S_4", vk::Numpad(4), vk::Left, HidNumpad(4), 1112},
    {0x04C, "IDS_KEYBOARD_S_5", vk::Numpad(5), vk::Clear, HidNumpad(5), 1113},
    {0x04D, "IDS_KEYBOARD_S_6", vk::Numpad(6), vk::Right, HidNumpad(6), 1114},
    {0x047, "IDS_KEYBOARD_S_7", vk::Numpad(7), vk::Home, HidNumpad(7), 1108},
    {0x048, "IDS_KEYBOARD_S_8", vk::Numpad(8), vk::Up, HidNumpad(8), 1109},
    {0x049, "IDS_KEYBOARD_S_9", vk::Numpad(9), vk::Prior, HidNumpad(9), 1110},
    {0x052, "IDS_KEYBOARD_S_0", vk::Numpad(0), vk::Insert, HidNumpad(0), 1120},
    {0x053, "IDS_KEYBOARD_S_DEL", vk::Decimal, vk::Delete, 0x63, 1119},
    {0x056, "IDS_KEYBOARD_K45", vk::Oem102, vk::Oem102, 0x64, 1199},
    {0x15D, "IDS_KEYBOARD_APP", vk::Apps, vk::Apps, 0x65, 1088},
    {0x01D, "IDS_KEYBOARD_LCTRL", vk::LControl, vk::LControl, 0xE0, 1083},
    {0x02A, "IDS_KEYBOARD_LSHIFT", vk::LShift, vk::LShift, 0xE1, 1082},
    {0x038, "IDS_KEYBOARD_LALT", vk::LMenu, vk::LMenu, 0xE2, 1085},
    {0x15B, "IDS_KEYBOARD_LWIN", vk::LWin, vk::LWin, 0xE3, 1084},
    {0x11D, "IDS_KEYBOARD_RCTRL", vk::RControl, vk::RControl, 0xE4, 1089},
    {0x036, "IDS_KEYBOARD_RSHIFT", vk::RShift, vk::RShift, 0xE5, 1081},
    {0x138, "IDS_KEYBOARD_RALT", vk::RMenu, vk::RMenu, 0xE6, 1086},
    {0x15C, "IDS_KEYBOARD_RWIN", vk::RWin, vk::RWin, 0xE7, 1087},
}};

namespace {

// The named rows outside the NewKeyList. Their alternative virtual key equals the first.
struct OtherKey {
    // KeyIndexOf of this code selects the row, so a code must not repeat one from NewKeyList:
    // PutOther runs later and would overwrite that row.
    KeyCode code;
    // List position stored in the row. Values run from 0x006B to 0x006F and then from 0x8001,
    // clear of the NewKeyList positions 0 to 105, so KeyCodeAtPosition can tell the rows apart.
    uint16_t position;
    const char* nameKey;
    // 0xFF is shared by several rows and so cannot identify a key; kVkOverrides clears its reverse
    // entry.
    uint8_t virtualKey;
    // 0x00 means the keyboard has no code for the function; such a row cannot be found again
    // through KeyCodeOfDeviceCode.
    uint8_t deviceCode;
};

// Device codes 0xC0 to 0xD1 must agree with the order of ConsumerUsageTable. For example 0x130
// carries 0xC0 and entry 0 of that table is 0x0E9, the usage MediaList gives for the same code.
constexpr std::array<OtherKey, 49> kOtherKeys = {{
    {0x171, 0x006B, "IDS_KEYBOARD_MOU_LEFT", 0x01, 0xF1},
    {0x172, 0x006C, "IDS_KEYBOARD_MOU_RIGHT", 0x02, 0xF2},
    {0x173, 0x006D, "IDS_KEYBOARD_MOU_MIDDLE", 0x04, 0xF3},
    {0x161, 0x006E, "IDS_KEYBOARD_ROLL_UP", 0xD1, 0xF4},
    {0x162, 0x006F, "IDS_KEYBOARD_ROLL_DOWN", 0xD2, 0xF5},
    {0x15E, 0x8001, "IDS_KEYBOARD_POWER", 0xFF, 0x81},
    {0x15F, 0x8002, "IDS_KEYBOARD_SLEEP", 0x5F, 0x82},
    {0x163, 0x8003, "IDS_KEYBOARD_WAKE", 0xFF, 0x83},
    {0x170, 0x8004, "IDS_KEYBOARD_MOU_DBCLICK", 0x8A, 0x00},
    {0x16E, 0x8005, "IDS_KEYBOARD_MOU_PANLEFT", 0x88, 0x00},
    {0x16F, 0x8006, "IDS_KEYBOARD_MOU_PANRIGHT", 0x89, 0x00},
    {0x174, 0x8007, "IDS_KEYBOARD_FUNC_ZOOMOUT", 0x8B, 0xD2},
    {0x175, 0x8008, "IDS_KEYBOARD_FUNC_ZOOMIN", 0x8C, 0xD3},
    {0x176, 0x8009, "IDS_KEYBOARD_FUNC_COPY", 0x97, 0x00},
    {0x177, 0x800A, "IDS_KEYBOARD_FUNC_CUT", 0x98, 0x00},
    {0x178, 0x800B, "IDS_KEYBOARD_FUNC_PASTE", 0x99, 0x00},
    {0x179, 0x800C, "IDS_KEYBOARD_FUNC_MINI", 0x9A, 0x00},
    {0x17A, 0x800D, "IDS_KEYBOARD_FUNC_MAXI", 0x9B, 0x00},
    {0x17B, 0x800E, "IDS_KEYBOARD_FUNC_WORD", 0x9C, 0xD4},
    {0x17C, 0x800F, "IDS_KEYBOARD_FUNC_EXCEL", 0x9D, 0xD5},
    {0x17D, 0x8010, "IDS_KEYBOARD_FUNC_POWERPOINT", 0x9E, 0x00},
    {0x17E, 0x8011, "IDS_KEYBOARD_FUNC_CALENDAR", 0x9F, 0x00},
    {0x054, 0x8012, "IDS_KEYBOARD_SYSREQ", 0x2C, 0x00},
    {0x07D, 0x8013, "IDS_KEYBOARD_K14", 0xFF, 0x89},
    {0x073, 0x8014, "IDS_KEYBOARD_K56", 0xC1, 0x87},
    {0x07E, 0x8015, "IDS_KEYBOARD_K107", 0xC2, 0x85},
    {0x07B, 0x8016, "IDS_KEYBOARD_N_CHG", 0xEB, 0x8B},
    {0x079, 0x8017, "IDS_KEYBOARD_CHG", 0xFF, 0x8A},
    {0x070, 0x8018, "IDS_KEYBOARD_ROMA", 0xFF, 0x88},
    {0x071, 0x8019, "IDS_KEYBOARD_KL", 0xE9, 0x91},
    {0x072, 0x801A, "IDS_KEYBOARD_KR", 0xFF, 0x90},
    {0x16B, 0x801B, "MEDIA_MY_PC_16", 0xB6, 0xC5},
    {0x121, 0x801C, "MEDIA_CALC_17", 0xB7, 0xC4},
    {0x16C, 0x801D, "MEDIA_MAIL_18", 0xB4, 0xC3},
    {0x16D, 0x801E, "MEDIA_PALYER_1", 0xB5, 0xC2},
    {0x122, 0x801F, "MEDIA_PALY_PAUSE_2", 0xB3, 0xCE},
    {0x124, 0x8020, "MEDIA_STOP_PALY_3", 0xB2, 0xCF},
    {0x110, 0x8021, "MEDIA_PREV_TRACK_4", 0xB1, 0xD0},
    {0x119, 0x8022, "MEDIA_Next_TRACK_5", 0xB0, 0xD1},
    {0x130, 0x8023, "MEDIA_V_ADD_7", 0xAF, 0xC0},
    {0x12E, 0x8024, "MEDIA_V_LOW_6", 0xAE, 0xC1},
    {0x120, 0x8025, "MEDIA_MUTE_8", 0xAD, 0xCD},
    {0x132, 0x8026, "MEDIA_WWW_HOME_9", 0xAC, 0xC7},
    {0x167, 0x8027, "MEDIA_WWW_REFRESH_10", 0xA8, 0xCB},
    {0x168, 0x8028, "MEDIA_WWW_STOP_11", 0xA9, 0xCA},
    {0x16A, 0x8029, "MEDIA_WWW_BACK_12", 0xA6, 0xC8},
    {0x169, 0x802A, "MEDIA_WWW_FORWARD_13", 0xA7, 0xC9},
    {0x166, 0x802B, "MEDIA_WWW_FAVORITE_14", 0xAB, 0xCC},
    {0x165, 0x802C, "MEDIA_WWW_SEARCH_15", 0xAA, 0xC6},
}};

// F13 has a row but no display name.
constexpr OtherKey kF13 = {0x064, 0x802D, "", 0x7C, 0x00};

// Right Shift reported with the extended flag; same fields as the Right Shift row.
constexpr KeyCode kExtendedRightShift = 0x136;
// Index in NewKeyList of the row with code 0x036. Inserting or removing a row ahead of it means
// changing this number too, or code 0x136 would copy another key's fields.
constexpr int kRightShiftPosition = 103;

// Writes the virtual key into both virtual-key fields, so the two comparisons in KeyCodeOfMessage
// come out the same for these rows.
constexpr void PutOther(std::array<KeyInfo, kKeyInfoRows>& rows, const OtherKey& k)
{
    rows[static_cast<size_t>(KeyIndexOf(k.code))] = KeyInfo{k.virtualKey, k.position, k.virtualKey, k.deviceCode, k.nameKey};
}

// Starts from 256 default rows, so an index that no list fills keeps kNoListPosition and an empty
// name. That position is how BuildVkTable recognizes an empty row.
constexpr std::array<KeyInfo, kKeyInfoRows> BuildKeyInfoTable()
{
    std::array<KeyInfo, kKeyInfoRows> rows{};
    for (size_t pos = 0; pos < NewKeyList.size(); ++pos) {
        const NewKey& k = NewKeyList[pos];
        // The loop index becomes the list position, so reordering NewKeyList renumbers the
        // positions. Codes from 0x100 go to the upper half of the table: Insert, 0x152, is stored
        // at 0x52 + 0x80 = 0xD2, while keypad 0, 0x052, stays at 0x52.
        rows[static_cast<size_t>(KeyIndexOf(k.code))] =
            KeyInfo{k.virtualKey, static_cast<uint16_t>(pos), k.altVirtualKey, k.hidUsage, k.nameKey};
    }
    // Has to follow the loop above, since it copies a row that the loop fills. Row 0xB6 then
    // equals row 0x36, list position included, and searches from index 0 upwards settle on 0x36,
    // which is code 0x036.
    rows[static_cast<size_t>(KeyIndexOf(kExtendedRightShift))] =
        rows[static_cast<size_t>(KeyIndexOf(NewKeyList[kRightShiftPosition].code))];
    for (const OtherKey& k : kOtherKeys)
        PutOther(rows, k);
    PutOther(rows, kF13);
    return rows;
}

// Virtual keys whose VkTable entry is not the lowest row that carries them.
struct VkOverride {
    uint8_t virtualKey;
    uint8_t index;  // 0: no entry
};
// The rows carry only the left and right forms of Shift, Control and Menu, so without entries here
// the generic codes 0x10 to 0x12 would lead nowhere; they are given to the left keys. An index of
// 0 removes what the scan found. For 0xFF, which several rows share, the scan would otherwise
// settle on the lowest of them, row 0x70.
constexpr std::array<VkOverride, 24> kVkOverrides = {{
    {vk::Snapshot, static_cast<uint8_t>(KeyIndexOf(0x137))},  // Print Screen, not Sys Req
    {vk::Shift, static_cast<uint8_t>(KeyIndexOf(0x02A))},
    {vk::Control, static_cast<uint8_t>(KeyIndexOf(0x01D))},
    {vk::Menu, static_cast<uint8_t>(KeyIndexOf(0x038))},
    {0x8B, static_cast<uint8_t>(KeyIndexOf(0x152))},  // Insert
    {0x8C, static_cast<uint8_t>(KeyIndexOf(0x153))},  // Delete
    {0x9C, 0xD4},
    {0x9D, 0xD5},
    {0x01, 0}, {0x02, 0}, {0x04, 0},
    {0x88, 0}, {0x89, 0}, {0x8A, 0},
    {0x97, 0}, {0x98, 0}, {0x99, 0}, {0x9A, 0}, {0x9B, 0}, {0x9E, 0}, {0x9F, 0},
    {0x00, 0}, {0xFF, 0},
    {vk::Return, static_cast<uint8_t>(KeyIndexOf(0x01C))},  // Enter, not keypad Enter
}};

// Inverts the virtualKey column in two passes: a scan that keeps the lowest row for each code,
// then the overrides. Codes reached by neither stay 0. Only virtualKey is entered, not
// altVirtualKey, so 0x2D leads to Insert and not to keypad 0.
constexpr std::array<uint8_t, 256> BuildVkTable()
{
    std::array<uint8_t, 256> table{};
    std::array<bool, 256> taken{};
    for (size_t index = 0; index < KeyInfoTable.size(); ++index) {
        const uint8_t v = KeyInfoTable[index].virtualKey;
        // Skipping empty rows keeps their zero virtualKey from claiming an entry. The taken flag
        // makes the lowest row win: 0xA1 is in rows 0x36 and 0xB6, and 0x36 is kept.
        if (KeyInfoTable[index].listPosition == kNoListPosition || taken[v])
            continue;
        table[v] = static_cast<uint8_t>(index);
        taken[v] = true;
    }
    // Must run after the scan, because it replaces entries the scan has written. Print Screen is
    // an example: 0x2C first gets row 0x54 (Sys Req) and is then moved to 0xB7, the row of code
    // 0x137.
    for (const VkOverride& o : kVkOverrides)
        table[o.virtualKey] = o.index;
    return table;
}

// The order of this list becomes the order of MainKeyList, and with it the search order of
// FindMainKeyByName. It departs from NewKeyList after the first 66 entries, where Break is left
// out.
constexpr std::array<int, kMainKeyCount> kMainKeyIds = {
    1058, 1075, 1073, 1060, 1046, 1061, 1062, 1063, 1051, 1064, 1065, 1066, 1077, 1076, 1052,
    1053, 1044, 1047, 1059, 1048, 1050, 1074, 1045, 1072, 1049, 1071, 1030, 1031, 1032, 1033,
    1034, 1035, 1036, 1037, 1038, 1039, 1070, 1022, 1043, 1056, 1090, 1040, 1041, 1054, 1055,
    1042, 1067, 1068, 1029, 1078, 1079, 1080, 1010, 1011, 1012, 1013, 1014, 1015, 1023, 1024,
    1025, 1026, 1027, 1028, 1091, 1093, 1094, 1097, 1095, 1098, 1096, 1099, 1103, 1101, 1100,
    1102, 1092, 1069, 1088, 1083, 1089, 1082, 1081, 1085, 1086, 1084, 1087, 1115, 1116, 1117,
    1112, 1113, 1114, 1108, 1109, 1110, 1120, 1104, 1118, 1119, 1105, 1106, 1107, 1111, 1199,
};

constexpr std::array<MainKey, kMainKeyCount> BuildMainKeyList()
{
    std::array<MainKey, kMainKeyCount> list{};
    for (size_t i = 0; i < kMainKeyIds.size(); ++i) {
        // The code starts at 0 and is filled in by the search below; an id that no NewKeyList row
        // carries would keep 0.
        list[i] = MainKey{kMainKeyIds[i], 0};
        for (const NewKey& k : NewKeyList) {
            if (k.controlId == kMainKeyIds[i]) {
                list[i].code = k.code;
                break;
            }
        }
    }
    return list;
}

}  // namespace

// These three definitions depend on order: KeyInfoTable reads NewKeyList, and VkTable reads
// KeyInfoTable. Moving one above its source would leave the compiler without the values it needs
// at compile time.
constexpr std::array<KeyInfo, kKeyInfoRows> KeyInfoTable = BuildKeyInfoTable();
constexpr std::array<uint8_t, 256> VkTable = BuildVkTable();
constexpr std::array<MainKey, kMainKeyCount> MainKeyList = BuildMainKeyList();

// The place of a usage in this list is its meaning: entry k belongs to device code 0xC0 + k. Entry
// 14, 0x0CD, is therefore 0xCE, the device code of key 0x122 in kOtherKeys. Reordering or
// inserting breaks that link.
constexpr std::array<uint16_t, kConsumerUsageEntries> ConsumerUsageTable = {
    0x0E9, 0x0EA, 0x183, 0x18A, 0x192, 0x194, 0x221, 0x223, 0x224, 0x225, 0x226,
    0x227, 0x22A, 0x0E2, 0x0CD, 0x0B7, 0x0B6, 0x0B5,
};

// The place in the list selects the macro key, not the id, which jumps after the fifth button:
// 1140 is at j = 5 and so edits entry 261.
constexpr std::array<int, kMacroKeyButtons> MacroKeyList = {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143};

// Entries are stored by index, so changing the order changes what existing assignments mean. The
// usages repeat those in ConsumerUsageTable, though in a different order, and the two lists have
// to agree.
constexpr std::array<MediaFunction, kMediaCount> MediaList = {{
    {0x16D, "MEDIA_PALYER_1", 0x183},
    {0x122, "MEDIA_PALY_PAUSE_2", 0x0CD},
    {0x124, "MEDIA_STOP_PALY_3", 0x0B7},
    {0x110, "MEDIA_PREV_TRACK_4", 0x0B6},
    {0x119, "MEDIA_Next_TRACK_5", 0x0B5},
    {0x12E, "MEDIA_V_LOW_6", 0x0EA},
    {0x130, "MEDIA_V_ADD_7", 0x0E9},
    {0x120, "MEDIA_MUTE_8", 0x0E2},
    {0x132, "MEDIA_WWW_HOME_9", 0x223},
    {0x167, "MEDIA_WWW_REFRESH_10", 0x227},
    {0x168, "MEDIA_WWW_STOP_11", 0x226},
    {0x16A, "MEDIA_WWW_BACK_12", 0x224},
    {0x169, "MEDIA_WWW_FORWARD_13", 0x225},
    {0x166, "MEDIA_WWW_FAVORITE_14", 0x22A},
    {0x165, "MEDIA_WWW_SEARCH_15", 0x221},
    {0x16B, "MEDIA_MY_PC_16", 0x194},
    {0x121, "MEDIA_CALC_17", 0x192},
    {0x16C, "MEDIA_MAIL_18", 0x18A},
}};

namespace {
// Derived from MediaList so that the two cannot drift apart; it keeps the same order and has to be
// defined after it.
constexpr std::array<KeyCode, kMediaCount> BuildMediaFilterList()
{
    std::array<KeyCode, kMediaCount> codes{};
    for (size_t i = 0; i < MediaList.size(); ++i)
        codes[i] = MediaList[i].code;
    return codes;
}
}  // namespace

constexpr std::array<KeyCode, kMediaCount> MediaFilterList = BuildMediaFilterList();

constexpr std::array<MouseFunction, kMouseCount> MouseList = {{
    {0x171, "IDS_KEYBOARD_MOU_LEFT"},
    {0x172, "IDS_KEYBOARD_MOU_RIGHT"},
    {0x173, "IDS_KEYBOARD_MOU_MIDDLE"},
    {0x161, "IDS_KEYBOARD_ROLL_UP"},
    {0x162, "IDS_KEYBOARD_ROLL_DOWN"},
}};

constexpr std::array<const char*, kFunctionCount> FunctionList = {
    "FUNC_KEY_DESC1", "FUNC_KEY_DESC2", "FUNC_KEY_DESC3", "FUNC_KEY_DESC4",
    "FUNC_KEY_DESC5", "FUNC_KEY_DESC6", "FUNC_KEY_DESC7", "FUNC_KEY_DESC8",
    "FUNC_KEY_DESC9", "FUNC_KEY_DESC10", "FUNC_KEY_DESC11",
};

// The place in this list sets the modifier bit for both functions below. It also matches the
// device codes of these keys in NewKeyList, 0xE0 for Left Ctrl to 0xE7 for Right Win.
constexpr std::array<KeyCode, 8> ModifierCodes = {
    kCodeLeftCtrl, kCodeLeftShift, kCodeLeftAlt, kCodeLeftWin,
    kCodeRightCtrl, kCodeRightShift, kCodeRightAlt, kCodeRightWin,
};
// clang-format on

bool IsMediaFilterKey(KeyCode code)
{
    return std::find(MediaFilterList.begin(), MediaFilterList.end(), code) != MediaFilterList.end();
}

// The place of the code in ModifierCodes is its bit number: Right Ctrl is at i = 4, giving 1 << 4
// = 0x10. The codes are compared directly, without going through KeyInfoTable.
uint8_t ModifierBitOf(KeyCode code)
{
    for (size_t i = 0; i < ModifierCodes.size(); ++i) {
        if (ModifierCodes[i] == code)
            return static_cast<uint8_t>(1u << i);
    }
    return 0;
}

// Reports a single key even when several bits are set: 0x22 has bits 1 and 5, and the upward
// search stops at bit 1, Left Shift. To handle them all, a caller has to clear the bit found and
// ask again.
KeyCode ModifierOfBits(uint8_t b)
{
    for (size_t i = 0; i < ModifierCodes.size(); ++i) {
        if (b & (1u << i))
            return ModifierCodes[i];
    }
    return 0;
}

namespace {
// The row of a code, or nullptr for codes whose index is 256 or above.
const KeyInfo* RowOf(KeyCode code)
{
    // Codes below 0x200 map to an index below 256 and have a row, which may be empty. Macro key
    // codes start at 0x200, which maps to 256, and get nullptr, so callers must test the pointer
    // as well as the contents.
    const KeyIndex index = KeyIndexOf(code);
    return index < kKeyInfoRows ? &KeyInfoTable[static_cast<size_t>(index)] : nullptr;
}
} // namespace

KeyCode KeyCodeOfVk(unsigned vk)
{
    // Guards the array access below, which has exactly 256 entries.
    if (vk > 0xFF)
        return 0;
    const uint8_t index = VkTable[vk];
    return index == 0 ? 0 : KeyCodeOf(index);
}

// Prefers the scan code because it tells apart keys that share a virtual key. For vk 0x2D, scan
// code 0x052 matches the alternative key of keypad 0 and is kept, while 0x152 is Insert; the
// virtual key alone would give Insert for both.
KeyCode KeyCodeOfMessage(unsigned vk, uint32_t flags)
{
    constexpr KeyCode kScanMask = 0x1FF;
    const KeyCode v = KeyCodeOfVk(vk);
    // Dropping the low 16 bits and keeping nine leaves the scan code with the extended flag as
    // 0x100: flags 0x01520001 give 0x152.
    const KeyCode s = static_cast<KeyCode>((flags >> 16) & kScanMask);
    // Needs its own test before the comparisons. With the generic vk 0x10 the row of 0x036 holds
    // 0xA1 and does not match, and VkTable[0x10] is 0x2A, so the end of the function would answer
    // Left Shift.
    if (s == kCodeRightShift)
        return kCodeRightShift;
    // 0xFF names no particular key and its VkTable entry is 0, so the scan code is the only
    // information left.
    if ((vk & 0xFF) == 0xFF)
        return s;
    // With a zero scan code byte there is nothing to compare, so the virtual key decides, even if
    // the extended flag is set.
    if ((s & 0xFF) == 0)
        return v;
    const KeyInfo* row = RowOf(s);
    // The second comparison serves the numeric keypad, whose digits have another virtual key:
    // keypad 7 may arrive as 0x67 or as Home, 0x24.
    if (row != nullptr && (row->virtualKey == vk || row->altVirtualKey == vk))
        return s;
    // Settles the generic modifier codes, which no row holds. Only the low byte of s is compared,
    // so the right-hand key passes too: vk 0x11 has entry 0x1D, which equals the low byte of both
    // 0x01D and 0x11D, and Right Ctrl is returned as 0x11D.
    const unsigned entry = vk <= 0xFF ? VkTable[vk] : 0u;
    return entry == (s & 0xFFu) ? s : v;
}

// An empty row and a code without a row give the same value, so a caller cannot tell them apart by
// the result.
uint16_t ListPositionOf(KeyCode code)
{
    const KeyInfo* row = RowOf(code);
    return row != nullptr ? row->listPosition : kNoListPosition;
}

// Where rows share a position the lower index wins: 103 is in rows 0x36 and 0xB6 and gives 0x036.
// Passing kNoListPosition matches the empty row 0 first and so also returns 0.
KeyCode KeyCodeAtPosition(uint16_t position)
{
    for (size_t index = 0; index < KeyInfoTable.size(); ++index) {
        if (KeyInfoTable[index].listPosition == position)
            return KeyCodeOf(static_cast<KeyIndex>(index));
    }
    return 0;
}

namespace {
// The lowest row carrying each device code (0 when none: row 0 is empty, so its code is 0).
constexpr std::array<uint8_t, 256> BuildFirstRowOfDeviceCode()
{
    std::array<uint8_t, 256> first {};
    std::array<bool, 256> seen {};
    for (size_t index = 0; index < KeyInfoTable.size(); ++index) {
        const uint8_t d = KeyInfoTable[index].deviceCode;
        // Keeps the lowest row where device codes repeat. Pause and Break both carry 0x48, in rows
        // 0x45 and 0xC6, so 0x48 translates back to Pause.
        if (!seen[d]) {
            seen[d] = true;
            first[d] = static_cast<uint8_t>(index);
        }
    }
    return first;
}
// Must come after the definition of KeyInfoTable, whose values are read at compile time.
constexpr std::array<uint8_t, 256> kFirstRowOfDeviceCode = BuildFirstRowOfDeviceCode();

// Sorts by range alone, so multimedia codes from 0xC0 come out as ordinary keys; the consumer
// class is never returned here.
int ClassOfDeviceCode(uint8_t d)
{
    if (d == 0x00 || d == 0xFF)
        return kDeviceClassNone;
    if (d >= 0x81 && d <= 0x83)
        return kDeviceClassSystem;
    if (d >= 0xF1 && d <= 0xF8)
        return kDeviceClassMouse;
    return kDeviceClassKey;
}
} // namespace

// An empty row holds device code 0 and so gives class none with code 0, equal to the default value
// returned when there is no row.
DeviceCode DeviceCodeOf(KeyCode code)
{
    const KeyInfo* row = RowOf(code);
    if (row == nullptr)
        return DeviceCode {};
    return DeviceCode { ClassOfDeviceCode(row->deviceCode), row->deviceCode };
}

// Brings the class and value down to one device code d, then looks up its first row. This does not
// reverse DeviceCodeOf for the mouse: that class falls to the default case and gives 0.
KeyCode KeyCodeOfDeviceCode(int cls, int value)
{
    constexpr int kFirstConsumerCode = 0xC0;
    int d = 0;
    switch (cls) {
    case kDeviceClassKey:
        d = value;
        break;
    case kDeviceClassSystem:
        if (value < 0x81 || value > 0x83)
            return 0;
        d = value;
        break;
    case kDeviceClassConsumer: {
        const auto it = std::find(ConsumerUsageTable.begin(), ConsumerUsageTable.end(), value);
        if (it == ConsumerUsageTable.end())
            return 0;
        // The offset of the usage gives the device code: usage 0x0E2 is entry 13, so d is 0xC0 +
        // 13 = 0xCD, which leads to key 0x120.
        d = kFirstConsumerCode + static_cast<int>(it - ConsumerUsageTable.begin());
        break;
    }
    default:
        return 0;
    }
    // Needed mainly for the key class, whose value has not been checked so far; it keeps the index
    // within the 256 entries.
    if (d < 0 || d > 0xFF)
        return 0;
    // A device code that no row carries has entry 0, which KeyCodeOf turns into code 0, so a miss
    // needs no test of its own.
    return KeyCodeOf(kFirstRowOfDeviceCode[static_cast<size_t>(d)]);
}

// The two id lists do not overlap, so the order of the searches does not affect the result.
// Failure is -1 rather than 0, since 0 is a valid index.
KeyIndex KeyIndexOfControl(int controlId)
{
    for (size_t j = 0; j < MacroKeyList.size(); ++j) {
        if (MacroKeyList[j] == controlId)
            return kFirstMacroKeyIndex + static_cast<KeyIndex>(j);
    }
    for (const MainKey& k : MainKeyList) {
        if (k.controlId == controlId)
            return KeyIndexOf(k.code);
    }
    return -1;
}

// The view points at a string literal of the table, so it stays valid for the whole run and the
// caller need not copy it.
std::string_view NameKeyOf(KeyCode code)
{
    const KeyInfo* row = RowOf(code);
    return row != nullptr ? std::string_view(row->nameKey) : std::string_view();
}

} // namespace vexlo::keys
