// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/NativeKeyMap.h"

namespace vexlo::keys {

namespace {

// Kernel key codes of the keys that do not follow the set-1 numbering (1..88 do, except
// Num Lock, which is 0x145 here).
namespace ev {
constexpr uint16_t NumLock = 69, Ro = 89, Henkan = 92, KatakanaHiragana = 93, Muhenkan = 94;
constexpr uint16_t KpEnter = 96, RightCtrl = 97, KpSlash = 98, SysRq = 99, RightAlt = 100;
constexpr uint16_t Home = 102, Up = 103, PageUp = 104, Left = 105, Right = 106, End = 107;
constexpr uint16_t Down = 108, PageDown = 109, Insert = 110, Delete = 111, Mute = 113;
constexpr uint16_t VolumeDown = 114, VolumeUp = 115, Power = 116, Pause = 119, KpComma = 121;
constexpr uint16_t Hangeul = 122, Hanja = 123, Yen = 124, LeftMeta = 125, RightMeta = 126;
constexpr uint16_t Compose = 127, Stop = 128, Calc = 140, Sleep = 142, WakeUp = 143, File = 144;
constexpr uint16_t Mail = 155, Bookmarks = 156, Computer = 157, Back = 158, Forward = 159;
constexpr uint16_t NextSong = 163, PlayPause = 164, PreviousSong = 165, StopCd = 166;
constexpr uint16_t Config = 171, HomePage = 172, Refresh = 173, F13 = 183, Search = 217;
constexpr uint16_t Media = 226, Break = 411;
} // namespace ev

constexpr std::array<EvdevKey, kEvdevKeyCount> BuildTable()
{
    std::array<EvdevKey, kEvdevKeyCount> t {};
    size_t n = 0;
    for (uint16_t e = 1; e <= 88; ++e) {
        if (e == 84 || e == 85)
            continue; // no key of this keyboard
        t[n++] = EvdevKey { e, e == ev::NumLock ? KeyCode { 0x145 } : KeyCode { e } };
    }
    // clang-format off
    constexpr EvdevKey kOthers[] = {
        {ev::Ro, 0x073}, {ev::Henkan, 0x079}, {ev::KatakanaHiragana, 0x070}, {ev::Muhenkan, 0x07B},
        {ev::KpEnter, 0x11C}, {ev::RightCtrl, 0x11D}, {ev::KpSlash, 0x135}, {ev::SysRq, 0x137},
        {ev::RightAlt, 0x138}, {ev::Home, 0x147}, {ev::Up, 0x148}, {ev::PageUp, 0x149},
        {ev::Left, 0x14B}, {ev::Right, 0x14D}, {ev::End, 0x14F}, {ev::Down, 0x150},
        {ev::PageDown, 0x151}, {ev::Insert, 0x152}, {ev::Delete, 0x153},
        {ev::Mute, 0x120}, {ev::VolumeDown, 0x12E}, {ev::VolumeUp, 0x130}, {ev::Power, 0x15E},
        {ev::Pause, 0x045}, {ev::KpComma, 0x07E}, {ev::Hangeul, 0x072}, {ev::Hanja, 0x071},
        {ev::Yen, 0x07D}, {ev::LeftMeta, 0x15B}, {ev::RightMeta, 0x15C}, {ev::Compose, 0x15D},
        {ev::Stop, 0x168}, {ev::Calc, 0x121}, {ev::Sleep, 0x15F}, {ev::WakeUp, 0x163},
        {ev::Mail, 0x16C}, {ev::Bookmarks, 0x166}, {ev::Computer, 0x16B}, {ev::Back, 0x16A},
        {ev::Forward, 0x169}, {ev::NextSong, 0x119}, {ev::PlayPause, 0x122},
        {ev::PreviousSong, 0x110}, {ev::StopCd, 0x124}, {ev::HomePage, 0x132},
        {ev::Refresh, 0x167}, {ev::F13, 0x064}, {ev::Search, 0x165}, {ev::Media, 0x16D},
        {ev::Break, 0x146},
        // A USB keyboard's consumer keys: media player and "my computer" arrive as the
        // control-configuration and local-browser usages.
        {ev::Config, 0x16D}, {ev::File, 0x16B},
    };
    // clang-format on
    for (const EvdevKey& k : kOthers)
        t[n++] = k;
    return n == kEvdevKeyCount ? t : throw "EvdevKeyTable: row count";
}

} // namespace

constexpr std::array<EvdevKey, kEvdevKeyCount> EvdevKeyTable = BuildTable();

KeyCode KeyCodeOfEvdev(uint32_t evdevCode)
{
    for (const EvdevKey& k : EvdevKeyTable) {
        if (k.evdev == evdevCode)
            return k.code;
    }
    return 0;
}

KeyCode KeyCodeOfNativeKeycode(uint32_t nativeKeycode)
{
    if (nativeKeycode < kNativeKeycodeOffset)
        return 0;
    return KeyCodeOfEvdev(nativeKeycode - kNativeKeycodeOffset);
}

uint32_t EvdevCodeOf(KeyCode code)
{
    if (code == 0)
        return 0;
    for (const EvdevKey& k : EvdevKeyTable) {
        if (k.code == code)
            return k.evdev;
    }
    return 0;
}

} // namespace vexlo::keys
