// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/NativeKeyMap.h"

#include <gtest/gtest.h>

#include "keys/KeyTables.h"

namespace vexlo::keys {
namespace {

// PC scan code set 1 against the kernel's key codes. Plain keys 0x01..0x58 carry the same
// number in both; the rest, written as the set-1 sequence (0xE0xx for E0 keys).
struct Set1Key {
    unsigned set1;
    uint32_t evdev;
    const char* name;
};
constexpr Set1Key kSet1Reference[] = {
    { 0xE01C, 96, "KEY_KPENTER" },
    { 0xE01D, 97, "KEY_RIGHTCTRL" },
    { 0xE035, 98, "KEY_KPSLASH" },
    { 0xE037, 99, "KEY_SYSRQ" },
    { 0xE038, 100, "KEY_RIGHTALT" },
    { 0xE047, 102, "KEY_HOME" },
    { 0xE048, 103, "KEY_UP" },
    { 0xE049, 104, "KEY_PAGEUP" },
    { 0xE04B, 105, "KEY_LEFT" },
    { 0xE04D, 106, "KEY_RIGHT" },
    { 0xE04F, 107, "KEY_END" },
    { 0xE050, 108, "KEY_DOWN" },
    { 0xE051, 109, "KEY_PAGEDOWN" },
    { 0xE052, 110, "KEY_INSERT" },
    { 0xE053, 111, "KEY_DELETE" },
    { 0xE05B, 125, "KEY_LEFTMETA" },
    { 0xE05C, 126, "KEY_RIGHTMETA" },
    { 0xE05D, 127, "KEY_COMPOSE" },
    { 0xE05E, 116, "KEY_POWER" },
    { 0xE05F, 142, "KEY_SLEEP" },
    { 0xE063, 143, "KEY_WAKEUP" },
    { 0xE020, 113, "KEY_MUTE" },
    { 0xE02E, 114, "KEY_VOLUMEDOWN" },
    { 0xE030, 115, "KEY_VOLUMEUP" },
    { 0xE010, 165, "KEY_PREVIOUSSONG" },
    { 0xE019, 163, "KEY_NEXTSONG" },
    { 0xE022, 164, "KEY_PLAYPAUSE" },
    { 0xE024, 166, "KEY_STOPCD" },
    { 0xE021, 140, "KEY_CALC" },
    { 0xE032, 172, "KEY_HOMEPAGE" },
    { 0xE065, 217, "KEY_SEARCH" },
    { 0xE066, 156, "KEY_BOOKMARKS" },
    { 0xE067, 173, "KEY_REFRESH" },
    { 0xE068, 128, "KEY_STOP" },
    { 0xE069, 159, "KEY_FORWARD" },
    { 0xE06A, 158, "KEY_BACK" },
    { 0xE06B, 157, "KEY_COMPUTER" },
    { 0xE06C, 155, "KEY_MAIL" },
    { 0xE06D, 226, "KEY_MEDIA" },
    { 0xE046, 411, "KEY_BREAK" },
    { 0x64, 183, "KEY_F13" },
    { 0x70, 93, "KEY_KATAKANAHIRAGANA" },
    { 0x73, 89, "KEY_RO" },
    { 0x79, 92, "KEY_HENKAN" },
    { 0x7B, 94, "KEY_MUHENKAN" },
    { 0x7D, 124, "KEY_YEN" },
    { 0x7E, 121, "KEY_KPCOMMA" },
    { 0x71, 123, "KEY_HANJA" },
    { 0x72, 122, "KEY_HANGEUL" },
};

// Our KeyCode of a set-1 sequence: E0 keys get 0x100; Num Lock is taken as extended.
KeyCode CodeOfSet1(unsigned set1)
{
    if (set1 == 0x45)
        return 0x145;
    return static_cast<KeyCode>((set1 >> 8) == 0xE0 ? 0x100 | (set1 & 0xFF) : set1);
}

TEST(NativeKeyMap, FollowsTheSet1Correspondence)
{
    for (unsigned scan = 0x01; scan <= 0x58; ++scan) {
        if (scan == 0x54 || scan == 0x55)
            continue; // Alt+Print Screen and an unused code: not keys of their own here
        EXPECT_EQ(KeyCodeOfNativeKeycode(scan + 8), CodeOfSet1(scan)) << std::hex << scan;
    }
    for (const Set1Key& k : kSet1Reference)
        EXPECT_EQ(KeyCodeOfNativeKeycode(k.evdev + 8), CodeOfSet1(k.set1)) << k.name;
    // Pause sends E1 1D 45; it is 0x045 here, Num Lock's plain scan code.
    EXPECT_EQ(KeyCodeOfEvdev(119), 0x045);
    // USB consumer keys that the kernel names differently.
    EXPECT_EQ(KeyCodeOfEvdev(171), 0x16D);
    EXPECT_EQ(KeyCodeOfEvdev(144), 0x16B);
}

TEST(NativeKeyMap, CoversEveryKeyTheEditorAndRecorderTake)
{
    std::vector<KeyCode> wanted;
    for (const NewKey& k : NewKeyList)
        wanted.push_back(k.code);
    wanted.insert(wanted.end(), MediaFilterList.begin(), MediaFilterList.end());
    wanted.insert(wanted.end(), { 0x15B, 0x15C, 0x15D });
    for (const KeyCode code : wanted) {
        const uint32_t evdev = EvdevCodeOf(code);
        ASSERT_NE(evdev, 0u) << std::hex << code;
        EXPECT_EQ(KeyCodeOfNativeKeycode(evdev + kNativeKeycodeOffset), code) << std::hex << code;
    }
    // Every row names a key of the key tables.
    for (const EvdevKey& k : EvdevKeyTable)
        EXPECT_NE(ListPositionOf(k.code), kNoListPosition) << k.evdev;
}

TEST(NativeKeyMap, UnknownCodesGiveNoKey)
{
    for (const uint32_t native : { 0u, 7u, 8u, 84u + 8, 255u, 70000u, 0xFFFFFFFFu })
        EXPECT_EQ(KeyCodeOfNativeKeycode(native), 0) << native;
    EXPECT_EQ(EvdevCodeOf(0), 0u);
    EXPECT_EQ(EvdevCodeOf(0x171), 0u); // mouse buttons are no key events
}

} // namespace
} // namespace vexlo::keys
