// SPDX-License-Identifier: GPL-3.0-or-later

#include "macros/MacroArea.h"

#include <algorithm>
#include <string>

#include "keys/Bytes.h"
#include "keys/KeyTables.h"

namespace vexlo::macros {

using namespace keys::bytes;

namespace {

constexpr uint16_t kDelayMask = 0x0FFF;
constexpr int kClassShift = 12;
constexpr uint16_t kClassMask = 0x7;
constexpr uint16_t kPressBit = 0x8000;

size_t NameUnits(const MacroRecord& m)
{
    return std::min<size_t>(m.name.size(), kMaxMacroNameChars);
}

size_t EventCount(const MacroRecord& m)
{
    return std::min<size_t>(m.events.size(), MAX_MACRO_EVENTS);
}

// Class bits and the two value bytes of one event's action.
struct AreaAction {
    uint8_t cls = keys::kValueNone;
    uint8_t a = 0;
    uint8_t b = 0;
};

AreaAction ActionOf(keys::KeyCode code)
{
    const keys::DeviceCode device = keys::DeviceCodeOf(code);
    switch (device.cls) {
    case keys::kDeviceClassKey:
        if (const uint8_t bit = keys::ModifierBitOf(code); bit != 0)
            return AreaAction { keys::kValueKey, keys::kKeyModifier, bit };
        return AreaAction { keys::kValueKey, keys::kKeyUsage, device.code };
    case keys::kDeviceClassSystem:
        return AreaAction { keys::kValueSystem, device.code, 0 };
    case keys::kDeviceClassMouse:
        switch (device.code) {
        case 0xF1:
            return AreaAction { keys::kValueMouse, keys::kMouseButton, 1 };
        case 0xF2:
            return AreaAction { keys::kValueMouse, keys::kMouseButton, 2 };
        case 0xF3:
            return AreaAction { keys::kValueMouse, keys::kMouseButton, 4 };
        case 0xF4:
            return AreaAction { keys::kValueMouse, keys::kMouseWheel, keys::kWheelUp };
        case 0xF5:
            return AreaAction { keys::kValueMouse, keys::kMouseWheel, keys::kWheelDown };
        default:
            return AreaAction {};
        }
    default:
        return AreaAction {};
    }
}

} // namespace

int MacroIdToPosition(std::span<const MacroRecord> list, int id)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return static_cast<int>(i);
    }
    return 0;
}

int MacroPositionToId(std::span<const MacroRecord> list, int position)
{
    if (position < 0 || static_cast<size_t>(position) >= list.size())
        return 0;
    return list[static_cast<size_t>(position)].id;
}

keys::MacroIdToPositionFn MacroPositionsOf(std::span<const MacroRecord> list)
{
    return [list](int id) { return MacroIdToPosition(list, id); };
}

MacroAreaSizes MacroAreaSize(std::span<const MacroRecord> list)
{
    MacroAreaSizes sizes;
    sizes.withoutNames = kMacroAreaHeaderSize + 2 * list.size();
    size_t names = 0;
    for (const MacroRecord& m : list) {
        sizes.withoutNames += kMacroBlockHeaderSize + kAreaEventSize * EventCount(m);
        names += 2 * NameUnits(m);
    }
    sizes.withNames = sizes.withoutNames + names;
    return sizes;
}

bool EncodeMacroArea(std::span<const MacroRecord> list, std::span<uint8_t> out, bool withNames)
{
    const MacroAreaSizes sizes = MacroAreaSize(list);
    const size_t needed = withNames ? sizes.withNames : sizes.withoutNames;
    if (list.size() > static_cast<size_t>(MAX_MACROS) || out.size() < needed
        || out.size() > kMaxMacroAreaSize)
        return false;

    uint8_t* area = out.data();
    std::fill(out.begin(), out.end(), uint8_t { 0 });
    StoreU16(area + kMacroAreaMarkerOffset, kMacroAreaMarker);
    StoreU16(area + kMacroAreaSizeOffset, static_cast<uint16_t>(out.size()));
    StoreU16(area + kMacroAreaCountOffset, static_cast<uint16_t>(list.size()));
    StoreU16(area + kMacroAreaNamesOffset, withNames ? 1 : 0);

    size_t b = kMacroAreaHeaderSize + 2 * list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const MacroRecord& m = list[i];
        const size_t events = EventCount(m);
        const size_t nameUnits = withNames ? NameUnits(m) : 0;
        StoreU16(area + kMacroAreaHeaderSize + 2 * i, static_cast<uint16_t>(b));
        StoreU16(area + b, static_cast<uint16_t>(events));
        area[b + 2] = m.repeatCount;
        area[b + 3] = static_cast<uint8_t>(nameUnits);
        b += kMacroBlockHeaderSize;
        for (size_t j = 0; j < events; ++j) {
            const MacroEvent& e = m.events[j];
            const int32_t delay = std::clamp<int32_t>(e.delay, 0, MAX_EVENT_DELAY);
            const AreaAction action = ActionOf(e.keyCode);
            uint16_t w = static_cast<uint16_t>((delay / kAreaDelayUnitMs) & kDelayMask);
            w = static_cast<uint16_t>(w | (action.cls & kClassMask) << kClassShift);
            if (e.action != kActionRelease)
                w |= kPressBit;
            StoreU16(area + b, w);
            area[b + 2] = action.a;
            area[b + 3] = action.b;
            b += kAreaEventSize;
        }
        for (size_t c = 0; c < nameUnits; ++c) {
            StoreU16(area + b, static_cast<uint16_t>(m.name[c]));
            b += 2;
        }
    }
    return true;
}

bool HasMacroAreaMarker(std::span<const uint8_t> area)
{
    return area.size() >= 2 && LoadU16(area.data() + kMacroAreaMarkerOffset) == kMacroAreaMarker;
}

DecodedMacroArea DecodeMacroArea(std::span<const uint8_t> area, std::u16string_view unnamedPrefix)
{
    DecodedMacroArea result;
    if (area.size() < kMacroAreaHeaderSize)
        return result;
    const uint8_t* base = area.data();
    const size_t limit = std::min<size_t>(LoadU16(base + kMacroAreaSizeOffset), area.size());
    const size_t announced = LoadU16(base + kMacroAreaCountOffset);
    const size_t count = std::min<size_t>(announced, MAX_MACROS);
    result.dropped = static_cast<int>(announced - count);
    result.macros.reserve(count);

    for (size_t i = 0; i < count; ++i) {
        const size_t offsetAt = kMacroAreaHeaderSize + 2 * i;
        if (offsetAt + 2 > limit) {
            ++result.dropped;
            continue;
        }
        const size_t p = LoadU16(base + offsetAt);
        if (p + kMacroBlockHeaderSize > limit) {
            ++result.dropped;
            continue;
        }
        const size_t events = LoadU16(base + p);
        const size_t nameUnits = base[p + 3];
        const size_t eventsEnd = p + kMacroBlockHeaderSize + kAreaEventSize * events;
        if (events > static_cast<size_t>(MAX_MACRO_EVENTS) || eventsEnd + 2 * nameUnits > limit) {
            ++result.dropped;
            continue;
        }

        MacroRecord m;
        m.id = static_cast<uint16_t>(i + 1);
        m.repeatCount = base[p + 2];
        m.events.resize(events);
        for (size_t j = 0; j < events; ++j) {
            const uint8_t* e = base + p + kMacroBlockHeaderSize + kAreaEventSize * j;
            const uint16_t w = LoadU16(e);
            const keys::DeviceKeyValue value { static_cast<uint8_t>((w >> kClassShift) & kClassMask), e[2],
                e[3] };
            m.events[j] = MacroEvent { (w & kDelayMask) * kAreaDelayUnitMs, keys::KeyCodeOfDeviceValue(value),
                (w & kPressBit) ? kActionPress : kActionRelease };
        }
        if (nameUnits > 0) {
            const size_t kept = std::min<size_t>(nameUnits, kMaxMacroNameChars);
            m.name.resize(kept);
            for (size_t c = 0; c < kept; ++c)
                m.name[c] = static_cast<char16_t>(LoadU16(base + eventsEnd + 2 * c));
        } else {
            const std::string number = std::to_string(i + 1);
            m.name.assign(unnamedPrefix.substr(0, kMaxMacroNameChars - number.size()));
            m.name.append(number.begin(), number.end());
        }
        result.macros.push_back(std::move(m));
    }
    return result;
}

} // namespace vexlo::macros
