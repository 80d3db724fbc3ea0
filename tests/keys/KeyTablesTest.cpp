// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace vexlo::keys {
namespace {

// The keyboard page of the HID usage tables, in usage order, by the name key of our row.
const std::map<std::string, uint8_t>& HidKeyboardPage()
{
    static const std::map<std::string, uint8_t> page = [] {
        std::map<std::string, uint8_t> m;
        uint8_t u = 0x04;
        for (char c = 'A'; c <= 'Z'; ++c)
            m[std::string("IDS_KEYBOARD_") + c] = u++;
        for (const char* d : { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" })
            m[std::string("IDS_KEYBOARD_") + d] = u++;
        for (const char* k : { "ENTER", "ESC", "BS", "TAB", "SPACE", "MINUS", "EQU", "SB1", "SB2", "AV" })
            m[std::string("IDS_KEYBOARD_") + k] = u++;
        u++; // 0x32 non-US # is not on this keyboard
        for (const char* k : { "SEM", "QUOT", "AID1", "COMMA", "PER", "VIR", "CAPS" })
            m[std::string("IDS_KEYBOARD_") + k] = u++;
        for (int f = 1; f <= 12; ++f)
            m["IDS_KEYBOARD_F" + std::to_string(f)] = u++;
        for (const char* k :
            { "PRINT", "SCROLL", "PAUSE", "INSERT", "HOME", "PAGE_UP", "DELETE", "END", "PAGE_DOWN", "RIGHT",
                "LEFT", "DOWN", "UP", "NUM", "S_VIR", "S_AST", "S_MINUS", "S_PLUS", "S_ENTER", "S_1", "S_2",
                "S_3", "S_4", "S_5", "S_6", "S_7", "S_8", "S_9", "S_0", "S_DEL", "K45", "APP" })
            m[std::string("IDS_KEYBOARD_") + k] = u++;
        u = 0xE0;
        for (const char* k : { "LCTRL", "LSHIFT", "LALT", "LWIN", "RCTRL", "RSHIFT", "RALT", "RWIN" })
            m[std::string("IDS_KEYBOARD_") + k] = u++;
        m["IDS_KEYBOARD_BREAK"] = 0x48; // Break is Pause with Ctrl; the keyboard has one usage
        return m;
    }();
    return page;
}

TEST(KeyTables, EveryNewKeyRowCarriesItsHidUsageAndListPosition)
{
    const auto& page = HidKeyboardPage();
    ASSERT_EQ(page.size(), static_cast<size_t>(kNewKeyCount));
    for (size_t pos = 0; pos < NewKeyList.size(); ++pos) {
        const NewKey& k = NewKeyList[pos];
        SCOPED_TRACE(k.nameKey);
        ASSERT_TRUE(page.count(k.nameKey));
        const KeyInfo& row = KeyInfoTable[static_cast<size_t>(KeyIndexOf(k.code))];
        EXPECT_EQ(row.deviceCode, page.at(k.nameKey));
        EXPECT_EQ(row.listPosition, pos);
        EXPECT_STREQ(row.nameKey, k.nameKey);
        EXPECT_EQ(DeviceCodeOf(k.code), (DeviceCode { kDeviceClassKey, page.at(k.nameKey) }));
    }
}

TEST(KeyTables, ListPositionsAreUniqueExceptTheRightShiftDuplicate)
{
    std::map<uint16_t, std::vector<int>> rowsAt;
    for (int index = 0; index < kKeyInfoRows; ++index) {
        const uint16_t pos = KeyInfoTable[static_cast<size_t>(index)].listPosition;
        if (pos != kNoListPosition)
            rowsAt[pos].push_back(index);
    }
    for (const auto& [pos, rows] : rowsAt) {
        SCOPED_TRACE(pos);
        if (pos == 103)
            EXPECT_EQ(rows, (std::vector<int> { 0x36, 0xB6 }));
        else
            EXPECT_EQ(rows.size(), 1u);
        EXPECT_EQ(KeyIndexOf(KeyCodeAtPosition(pos)), rows.front());
        EXPECT_EQ(ListPositionOf(KeyCodeAtPosition(pos)), pos);
    }
    // 106 keys, five mouse functions (107..111) and 0x8001..0x802D.
    EXPECT_EQ(rowsAt.size(), 106u + 5u + 0x2Du);
    EXPECT_EQ(KeyCodeAtPosition(103), 0x036);
    EXPECT_EQ(KeyCodeAtPosition(106), 0);
    EXPECT_EQ(KeyCodeAtPosition(107), 0x171);
    EXPECT_EQ(KeyCodeAtPosition(0x802D), 0x064);
    EXPECT_EQ(ListPositionOf(0x059), kNoListPosition);
    EXPECT_EQ(ListPositionOf(0x200), kNoListPosition);
}

TEST(KeyTables, EveryMainWindowControlMapsToExactlyOneKey)
{
    std::set<int> ids;
    std::set<KeyIndex> indices;
    for (const MainKey& k : MainKeyList) {
        SCOPED_TRACE(k.controlId);
        EXPECT_TRUE(ids.insert(k.controlId).second);
        EXPECT_NE(k.code, 0);
        const KeyIndex index = KeyIndexOfControl(k.controlId);
        EXPECT_EQ(index, KeyIndexOf(k.code));
        EXPECT_TRUE(indices.insert(index).second);
    }
    for (size_t j = 0; j < MacroKeyList.size(); ++j) {
        EXPECT_TRUE(ids.insert(MacroKeyList[j]).second);
        EXPECT_EQ(KeyIndexOfControl(MacroKeyList[j]), 256 + static_cast<int>(j));
    }
    // Every button of the key list is a main key, and only Break has none.
    int withoutButton = 0;
    for (const NewKey& k : NewKeyList) {
        if (k.controlId == 0)
            ++withoutButton;
        else
            EXPECT_TRUE(ids.count(k.controlId)) << k.nameKey;
    }
    EXPECT_EQ(withoutButton, 1);
    EXPECT_EQ(KeyIndexOfControl(1143), 264);
    EXPECT_EQ(KeyIndexOfControl(1000), 256);
    EXPECT_EQ(KeyIndexOfControl(kFnControlId), -1);
    EXPECT_EQ(KeyIndexOfControl(1081), 0x36);
    EXPECT_EQ(KeyIndexOfControl(1091), 0xB7);
}

TEST(KeyTables, KeyIndexAndCodeConversions)
{
    struct Case {
        KeyCode code;
        KeyIndex index;
    };
    for (const Case c : { Case { 0x001, 1 }, Case { 0x045, 0x45 }, Case { 0x07F, 0x7F }, Case { 0x0FF, 0xFF },
             Case { 0x100, 0x80 }, Case { 0x137, 0xB7 }, Case { 0x145, 0xC5 }, Case { 0x17F, 0xFF },
             Case { 0x180, 0x00 }, Case { 0x1FF, 0x7F }, Case { 0x200, 256 }, Case { 0x211, 273 } }) {
        EXPECT_EQ(KeyIndexOf(c.code), c.index) << std::hex << c.code;
    }
    for (KeyIndex index = 0; index < 256; ++index)
        EXPECT_EQ(KeyIndexOf(KeyCodeOf(index)), index);
    EXPECT_EQ(KeyCodeOf(0xB7), 0x137);
    EXPECT_EQ(KeyCodeOf(256), 0);
    EXPECT_EQ(KeyCodeOf(-1), 0);
}

TEST(KeyTables, VirtualKeyTableFollowsItsPreferences)
{
    struct Case {
        unsigned vk;
        KeyCode code;
    };
    for (const Case c : {
             Case { 0x0D, 0x01C }, // Enter, not keypad Enter
             Case { 0xA1, 0x036 }, // Right Shift, not its extended duplicate
             Case { 0x2C, 0x137 }, // Print Screen, not Sys Req
             Case { 0x10, 0x02A },
             Case { 0x11, 0x01D },
             Case { 0x12, 0x038 },
             Case { 0x8B, 0x152 },
             Case { 0x8C, 0x153 },
             Case { 0x9C, 0x154 },
             Case { 0x9D, 0x155 }, // the empty rows 0xD4 / 0xD5
             Case { 0x01, 0 },
             Case { 0x04, 0 },
             Case { 0x88, 0 },
             Case { 0x8A, 0 },
             Case { 0x97, 0 },
             Case { 0x9F, 0 },
             Case { 0x24, 0x147 }, // VK_HOME is the navigation Home, the keypad's is its second meaning
             Case { 0x67, 0x047 },
             Case { 0x03, 0x146 },
             Case { 0x5F, 0x15F },
             Case { 0xD1, 0x161 },
             Case { 0xB5, 0x16D },
             Case { 0x7C, 0x064 },
             Case { 0xFF, 0 },
             Case { 0x100, 0 },
         }) {
        EXPECT_EQ(KeyCodeOfVk(c.vk), c.code) << std::hex << c.vk;
    }
    // Everything else is the plain inverse of the virtual-key column.
    const std::set<unsigned> preferred = { 0x0D, 0x2C, 0x10, 0x11, 0x12, 0x8B, 0x8C, 0x9C, 0x9D };
    for (int index = 0; index < kKeyInfoRows; ++index) {
        const KeyInfo& row = KeyInfoTable[static_cast<size_t>(index)];
        if (row.listPosition == kNoListPosition || row.virtualKey == 0 || row.virtualKey == 0xFF
            || preferred.count(row.virtualKey))
            continue;
        const KeyCode code = KeyCodeOfVk(row.virtualKey);
        if (code == 0)
            continue; // pseudo virtual keys of mouse and office functions
        EXPECT_EQ(KeyInfoTable[static_cast<size_t>(KeyIndexOf(code))].virtualKey, row.virtualKey) << index;
        EXPECT_LE(KeyIndexOf(code), index);
    }
}

TEST(KeyTables, HookMessagesTrustTheScanCodeOnlyWhenItAgrees)
{
    auto flags = [](unsigned scan, bool extended) {
        return static_cast<uint32_t>((scan | (extended ? 0x100u : 0u)) << 16 | 1u);
    };
    struct Case {
        const char* what;
        unsigned vk;
        uint32_t flags;
        KeyCode code;
    };
    for (const Case& c : {
             Case { "Num 7 with Num Lock off", 0x24, flags(0x47, false), 0x047 },
             Case { "Home of the navigation block", 0x24, flags(0x47, true), 0x147 },
             Case { "Num 7 with Num Lock on", 0x67, flags(0x47, false), 0x047 },
             Case { "Right Shift", 0xA1, flags(0x36, false), 0x036 },
             Case { "Right Shift reported as VK_SHIFT", 0x10, flags(0x36, false), 0x036 },
             Case { "Right Shift with the extended flag", 0xA1, flags(0x36, true), 0x136 },
             Case { "no virtual key", 0xFF, flags(0x7D, false), 0x07D },
             Case { "no scan code", 0x41, flags(0x00, false), 0x01E },
             Case { "Num Lock", 0x90, flags(0x45, true), 0x145 },
             Case { "Pause", 0x13, flags(0x45, false), 0x045 },
             Case { "Left Shift as VK_SHIFT (table entry agrees)", 0x10, flags(0x2A, false), 0x02A },
             Case { "scan code of another key", 0x41, flags(0x30, false), 0x01E },
             Case { "volume up", 0xAF, flags(0x30, true), 0x130 },
         }) {
        EXPECT_EQ(KeyCodeOfMessage(c.vk, c.flags), c.code) << c.what;
    }
}

TEST(KeyTables, DeviceCodeSearchesTakeTheLowestRow)
{
    struct Case {
        int cls;
        int value;
        KeyCode code;
    };
    for (const Case c : {
             Case { 7, 0x48, 0x045 }, // Pause, not Break
             Case { 7, 0xE5, 0x036 }, // Right Shift, not 0x136
             Case { 7, 0x04, 0x01E },
             Case { 7, 0x53, 0x145 },
             Case { 7, 0x64, 0x056 },
             Case { 7, 0xF1, 0x171 },
             Case { 7, 0xC0, 0x130 },
             Case { 7, 0xD2, 0x174 },
             Case { 7, 0x85, 0x07E },
             Case { 7, 0x00, 0 },
             Case { 7, 0x32, 0 },
             Case { 7, 0x148, 0 },
             Case { 1, 0x81, 0x15E },
             Case { 1, 0x83, 0x163 },
             Case { 1, 0x84, 0 },
             Case { 1, 0x48, 0 },
             Case { 12, 0x0E9, 0x130 },
             Case { 12, 0x223, 0x132 },
             Case { 12, 0x0B5, 0x119 },
             Case { 12, 0x000, 0x174 }, // an empty usage slot is entry 18, device code 0xD2
             Case { 12, 0x999, 0 },
             Case { 2, 0xF1, 0 },
             Case { 3, 0x0E9, 0 },
         }) {
        EXPECT_EQ(KeyCodeOfDeviceCode(c.cls, c.value), c.code) << c.cls << " " << std::hex << c.value;
    }
    EXPECT_EQ(DeviceCodeOf(0x15E), (DeviceCode { kDeviceClassSystem, 0x81 }));
    EXPECT_EQ(DeviceCodeOf(0x162), (DeviceCode { kDeviceClassMouse, 0xF5 }));
    EXPECT_EQ(DeviceCodeOf(0x054), (DeviceCode { kDeviceClassNone, 0 }));
    EXPECT_EQ(DeviceCodeOf(0x07D), (DeviceCode { kDeviceClassKey, 0x89 }));
    EXPECT_EQ(DeviceCodeOf(0x202), (DeviceCode { kDeviceClassNone, 0 }));
}

TEST(KeyTables, MultimediaListsAgreeWithTheConsumerTable)
{
    std::set<KeyCode> codes;
    for (const MediaFunction& m : MediaList) {
        SCOPED_TRACE(m.nameKey);
        EXPECT_TRUE(codes.insert(m.code).second);
        EXPECT_TRUE(IsMediaFilterKey(m.code));
        EXPECT_STREQ(KeyInfoTable[static_cast<size_t>(KeyIndexOf(m.code))].nameKey, m.nameKey);
        // The key's own device code names the same consumer usage.
        const DeviceCode d = DeviceCodeOf(m.code);
        ASSERT_GE(d.code, 0xC0);
        EXPECT_EQ(ConsumerUsageTable[static_cast<size_t>(d.code - 0xC0)], m.consumerUsage);
    }
    EXPECT_EQ(MediaList[6].consumerUsage, 0x0E9);
    EXPECT_EQ(MediaList[8].consumerUsage, 0x223);
    EXPECT_FALSE(IsMediaFilterKey(0x01E));
    for (size_t k = 18; k < ConsumerUsageTable.size(); ++k)
        EXPECT_EQ(ConsumerUsageTable[k], 0);
    for (const MouseFunction& m : MouseList)
        EXPECT_EQ(DeviceCodeOf(m.code).cls, kDeviceClassMouse) << m.nameKey;
    EXPECT_STREQ(FunctionList[10], "FUNC_KEY_DESC11");
}

TEST(KeyTables, ModifierBitsFollowTheirOrder)
{
    EXPECT_EQ(ModifierBitOf(0x01D), 0x01);
    EXPECT_EQ(ModifierBitOf(0x036), 0x20);
    EXPECT_EQ(ModifierBitOf(0x136), 0);
    EXPECT_EQ(ModifierBitOf(0x15C), 0x80);
    EXPECT_EQ(ModifierOfBits(0x00), 0);
    EXPECT_EQ(ModifierOfBits(0x60), 0x036);
    EXPECT_EQ(ModifierOfBits(0x88), 0x15B);
    for (int bit = 0; bit < 8; ++bit) {
        const KeyCode code = ModifierOfBits(static_cast<uint8_t>(1 << bit));
        EXPECT_EQ(DeviceCodeOf(code).code, 0xE0 + bit);
    }
}

} // namespace
} // namespace vexlo::keys
