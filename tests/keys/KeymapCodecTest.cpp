// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeymapCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "device/KeyboardIds.h"
#include "keys/FactoryKeymap.h"
#include "keys/KeyTables.h"
#include "sim/SimKeyboard.h"

namespace vexlo::keys {
namespace {

using Value = DeviceKeyValue;

// The factory key map of a simulated keyboard of either model, in a 512-byte buffer.
KeymapBuffer SimFactoryKeymap(uint16_t vendor, uint16_t product)
{
    // The simulated keyboard is made for this call alone and its bytes are copied out, so the
    // returned block does not depend on the keyboard's lifetime.
    const auto keyboard = sim::SimKeyboard::Create(vendor, product);
    const std::vector<uint8_t> bytes = keyboard->FactoryKeymap();
    // Value-initialised, so bytes the keyboard does not deliver stay zero. The larger-model test
    // relies on it: slot 126 of the smaller model must read as Value {}.
    KeymapBuffer block {};
    // The shorter of the two sizes bounds the copy, so neither a long nor a short key map runs
    // past an end.
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    return block;
}

const KeymapBuffer& SmallModelFactory()
{
    // Built at the first call and then shared by the tests as a const reference. A test that wants
    // to change the map has to copy it first.
    static const KeymapBuffer block
        = SimFactoryKeymap(device::kModel5004.vendorId, device::kModel5004.productId);
    return block;
}

const KeymapBuffer& LargeModelFactory()
{
    static const KeymapBuffer block
        = SimFactoryKeymap(device::kModel5000.vendorId, device::kModel5000.productId);
    return block;
}

// The slot whose factory value names the key; -1 when none.
int SlotOf(const KeymapBuffer& factory, KeyCode code)
{
    // The first match wins, which is enough because a factory map names a key once, as a test
    // below checks. Code 0 would find the first slot without a key, so callers pass real key codes
    // that the map holds; the -1 for a missing key must not reach SlotValue.
    for (int s = 0; s < kKeymapSlots; ++s) {
        if (KeyCodeOfDeviceValue(SlotValue(factory, s)) == code)
            return s;
    }
    return -1;
}

KeyEntry Entry(uint16_t kind, int32_t value = 0, uint16_t aux = 0)
{
    // The fields are ordered kind, aux, value, while this helper takes value before aux because
    // most entries need no aux. The last two words are the reserved ones and stay zero.
    return KeyEntry { kind, aux, value, 0, 0 };
}

TEST(KeymapCodec, SlotValuesNameKeys)
{
    struct Case {
        Value value;
        KeyCode code;
    };
    // Pairs of device value and expected key code, where 0 means that the value names no key.
    // Values close to valid ones are mixed in, so that a lookup that ignores one of the three
    // bytes fails: (4, 0x81, 0) is a key and (4, 0x81, 1) is not.
    for (const Case& c : {
             // Mouse buttons are matched as exact values, so 3, the bits of two buttons, names
             // none. Modifier bytes are different: 0x60 has the bits 0x20 and 0x40 set and gives
             // 0x036, the key of the lower bit. Macro keys count from 1, so (6, 0xA2, 10) is 0x200
             // + 9 = 0x209, and 18 gives the last code, 0x211.
             Case { { 1, 1, 1 }, 0x171 },
             Case { { 1, 1, 2 }, 0x172 },
             Case { { 1, 1, 4 }, 0x173 },
             Case { { 1, 1, 3 }, 0 },
             Case { { 1, 5, 0x01 }, 0x161 },
             Case { { 1, 5, 0xFF }, 0x162 },
             Case { { 1, 5, 0x02 }, 0 },
             Case { { 1, 2, 1 }, 0 },
             Case { { 2, 2, 0x04 }, 0x01E },
             Case { { 2, 2, 0x48 }, 0x045 },
             Case { { 2, 2, 0xE5 }, 0x036 },
             Case { { 2, 2, 0x32 }, 0 },
             Case { { 2, 1, 0x60 }, 0x036 },
             Case { { 2, 1, 0x00 }, 0 },
             Case { { 2, 7, 0x08 }, 0x15B },
             Case { { 3, 0xE9, 0x00 }, 0x130 },
             Case { { 3, 0x23, 0x02 }, 0x132 },
             Case { { 3, 0x99, 0x09 }, 0 },
             Case { { 4, 0x81, 0 }, 0x15E },
             Case { { 4, 0x83, 0 }, 0x163 },
             Case { { 4, 0x84, 0 }, 0 },
             Case { { 4, 0x81, 1 }, 0 },
             Case { { 5, 1, 0 }, 0 },
             Case { { 5, 0, 0 }, 0 },
             Case { { 6, 0xA2, 1 }, 0x200 },
             Case { { 6, 0xA2, 10 }, 0x209 },
             Case { { 6, 0xA2, 18 }, 0x211 },
             Case { { 6, 0xA1, 1 }, 0 },
             Case { { 0, 0, 0 }, 0 },
             Case { { 7, 2, 4 }, 0 },
         }) {
        // The value's bytes are cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(KeyCodeOfDeviceValue(c.value), c.code)
            << int(c.value.cls) << "," << int(c.value.a) << "," << int(c.value.b);
    }
    // Macro key codes occupy consecutive table entries from 256 on: 0x209 is nine codes after
    // 0x200 and so lands at 265. Tests below index the table with these numbers directly.
    EXPECT_EQ(KeyIndexOf(KeyCodeOfDeviceValue({ 6, 0xA2, 1 })), 256);
    EXPECT_EQ(KeyIndexOf(KeyCodeOfDeviceValue({ 6, 0xA2, 10 })), 265);
}

TEST(KeymapCodec, BuiltInKeymapHoldsTheFirstSevenColumns)
{
    const KeymapBuffer block = BuiltInDefaultKeymap();
    // Spot values by slot number. Class 5 values such as slot 0 and slot 53 name no key, yet they
    // are part of the map and must be present.
    const std::map<int, Value> golden = {
        { 0, { 5, 0, 0 } },
        { 5, { 5, 0, 0 } },
        { 8, { 2, 2, 0x29 } },
        { 9, { 2, 2, 0x35 } },
        { 12, { 2, 1, 0x02 } },
        { 13, { 2, 1, 0x01 } },
        { 21, { 2, 1, 0x08 } },
        { 29, { 2, 1, 0x04 } },
        { 37, { 2, 2, 0x2C } },
        { 38, { 2, 2, 0x46 } },
        { 45, { 2, 1, 0x40 } },
        { 46, { 2, 2, 0x47 } },
        { 53, { 5, 2, 2 } },
        { 54, { 2, 2, 0x2E } },
        { 61, { 2, 2, 0x65 } },
        { 62, { 2, 2, 0x48 } },
    };
    for (const auto& [slot, value] : golden)
        EXPECT_EQ(SlotValue(block, slot), value) << slot;
    // The slots that hold anything at all, in groups that start at multiples of eight and leave
    // their last one or two slots empty. That makes 6 + 3 * 6 + 4 * 7 = 52 used slots.
    const std::set<int> used = [] {
        std::set<int> s;
        for (int i = 0; i <= 5; ++i)
            s.insert(i);
        for (const auto& [first, last] :
            { std::pair { 8, 13 }, { 16, 21 }, { 24, 29 }, { 32, 38 }, { 40, 46 }, { 48, 54 }, { 56, 62 } })
            for (int i = first; i <= last; ++i)
                s.insert(i);
        return s;
    }();
    // A slot takes three bytes, so 170 is the number of whole slots in the 512-byte buffer. The
    // comparison runs both ways: a used slot must differ from zero, and a slot outside the set
    // must be all zero.
    for (int s = 0; s < 170; ++s)
        EXPECT_EQ(SlotValue(block, s) != Value {}, used.count(s) == 1) << s;
}

TEST(KeymapCodec, FactoryKeymapHasEveryKeyOfTheKeyboardViewOnce)
{
    for (const KeymapBuffer* factory : { &SmallModelFactory(), &LargeModelFactory() }) {
        // Multisets rather than sets, so that a key named by two slots makes the comparison fail.
        std::multiset<KeyCode> named;
        for (int s = 0; s < kKeymapSlots; ++s) {
            // Code 0 stands for a slot without a key and is left out, since the keyboard view has
            // no counterpart for it.
            if (const KeyCode k = KeyCodeOfDeviceValue(SlotValue(*factory, s)))
                named.insert(k);
        }
        std::multiset<KeyCode> view;
        for (const MainKey& k : MainKeyList)
            view.insert(k.code);
        // The 18 macro keys are added by code because MainKeyList does not hold them.
        for (KeyCode g = 0x200; g <= 0x211; ++g)
            view.insert(g);
        EXPECT_EQ(named, view);
        // The built-in key map's keys keep their slots.
        const KeymapBuffer builtIn = BuiltInDefaultKeymap();
        // Slots whose built-in value names no key are skipped; the two maps may differ there.
        for (int s = 0; s < kKeymapSlots; ++s) {
            if (KeyCodeOfDeviceValue(SlotValue(builtIn, s)) != 0) {
                EXPECT_EQ(SlotValue(*factory, s), SlotValue(builtIn, s)) << s;
            }
        }
    }
    // The larger model has two more slots, which name no key; the smaller one ends at 378.
    EXPECT_EQ(SlotValue(LargeModelFactory(), 126), (Value { 5, 0, 0 }));
    // Slots 126 and 127 are bytes 378 to 383, so the larger model's map ends at byte 384 and the
    // rest of its buffer must be zero.
    EXPECT_EQ(SlotValue(LargeModelFactory(), 127), (Value { 5, 0, 0 }));
    EXPECT_EQ(SlotValue(SmallModelFactory(), 126), Value {});
    EXPECT_TRUE(std::all_of(
        LargeModelFactory().begin() + 384, LargeModelFactory().end(), [](uint8_t b) { return b == 0; }));
}

TEST(KeymapCodec, DefaultTableEncodesToTheFactoryKeymap)
{
    const KeymapBuffer& factory = LargeModelFactory();
    KeymapBuffer out;
    // A filler that is neither zero nor expected data, so that bytes the encoder leaves alone can
    // be told from bytes it writes as zero.
    out.fill(0xEE);
    // An empty position function will do here, as the cleared table has no macro entry to look up.
    EncodeKeymapBlock(ClearedKeyTable(), factory, {}, out);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 384, factory.begin())); // 378..383 carried over
    EXPECT_TRUE(std::all_of(out.begin() + 384, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(KeymapCodec, EachKindEncodesItsSlot)
{
    const KeymapBuffer& factory = SmallModelFactory();
    // The key under test is A, 0x01E, whose factory value is (2, 2, 0x04). Cases that expect
    // factoryA are those where the encoder falls back to the factory function.
    const Value factoryA = SlotValue(factory, SlotOf(factory, 0x01E));
    struct Case {
        const char* what;
        KeyEntry entry;
        Value expected;
    };
    // Macro ids and list positions are deliberately unrelated, so that an encoder writing the id,
    // or the id less one, in place of the position fails for id 7, which sits at position 3.
    const std::map<int, int> positions = { { 7, 3 }, { 1, 0 } };
    const MacroIdToPositionFn macroPosition = [&](int id) {
        const auto it = positions.find(id);
        // An unknown id gives position 0, the same as the first macro. That is why macro 55 is
        // expected as (5, 1, 0).
        return it == positions.end() ? 0 : it->second;
    };
    // The macro's aux, its repeat count, has no place in the slot: macro 7 with count 3 gives (5,
    // 1, 3) because of its position 3, and macro 55 with count 1 still ends in 0.
    for (const Case& c : {
             // Targets that are modifiers become a bit in a (2, 1, x) value and other keys a usage
             // in (2, 2, x); 0x136 is the exception that travels as usage 0xE5. A key target
             // without a device code becomes usage 0 and not the factory value, whereas a media
             // index outside the list and an unknown kind keep the factory value.
             Case { "default", Entry(KIND_DEFAULT), factoryA },
             Case { "disabled", Entry(KIND_DISABLED), { 0, 0, 0 } },
             Case { "Right Shift", Entry(KIND_KEY, 0x036), { 2, 1, 0x20 } },
             Case { "extended Right Shift", Entry(KIND_KEY, 0x136), { 2, 2, 0xE5 } },
             Case { "Left Win", Entry(KIND_KEY, 0x15B), { 2, 1, 0x08 } },
             Case { "B", Entry(KIND_KEY, 0x030), { 2, 2, 0x05 } },
             Case { "Break", Entry(KIND_KEY, 0x146), { 2, 2, 0x48 } },
             Case { "right button", Entry(KIND_KEY, 0x172), { 1, 1, 2 } },
             Case { "middle button", Entry(KIND_KEY, 0x173), { 1, 1, 4 } },
             Case { "wheel up", Entry(KIND_KEY, 0x161), { 1, 5, 0x01 } },
             Case { "wheel down", Entry(KIND_KEY, 0x162), { 1, 5, 0xFF } },
             Case { "Sys Req has no device code", Entry(KIND_KEY, 0x054), { 2, 2, 0 } },
             Case { "Power is no key class", Entry(KIND_KEY, 0x15E), { 2, 2, 0 } },
             Case { "target outside the codes", Entry(KIND_KEY, 0x12345), { 2, 2, 0 } },
             Case { "program keeps the factory function", Entry(KIND_PROGRAM, 40), factoryA },
             Case { "macro", Entry(KIND_MACRO, 7, 3), { 5, 1, 3 } },
             Case { "macro 1, first in the list", Entry(KIND_MACRO, 1), { 5, 1, 0 } },
             Case { "macro not in the list", Entry(KIND_MACRO, 55, 1), { 5, 1, 0 } },
             Case { "stop macro", Entry(KIND_STOP_MACRO), { 5, 2, 0 } },
             Case { "text switches the key off", Entry(KIND_TEXT, 2), { 0, 0, 0 } },
             Case { "media V+", Entry(KIND_MEDIA, 6), { 3, 0xE9, 0x00 } },
             Case { "media WWW Home", Entry(KIND_MEDIA, 8), { 3, 0x23, 0x02 } },
             Case { "media index outside the list", Entry(KIND_MEDIA, 18), factoryA },
             Case { "negative media index", Entry(KIND_MEDIA, -1), factoryA },
             Case { "function", Entry(KIND_FUNCTION, 10), { 5, 5, 10 } },
             Case { "unknown kind", Entry(9, 1), factoryA },
         }) {
        KeyTable table = ClearedKeyTable();
        // One entry differs from the cleared table, so just the slot of that key may change.
        table[KeyIndexOf(0x01E)] = c.entry;
        KeymapBuffer out {};
        EncodeKeymapBlock(table, factory, macroPosition, out);
        EXPECT_EQ(SlotValue(out, SlotOf(factory, 0x01E)), c.expected) << c.what;
        // No other slot moves.
        for (int s = 0; s < kKeymapSlots; ++s) {
            // ASSERT stops at the first wrong slot, since one misplaced write could otherwise
            // flood the log for every case.
            if (s != SlotOf(factory, 0x01E)) {
                ASSERT_EQ(SlotValue(out, s), SlotValue(factory, s)) << c.what << " slot " << s;
            }
        }
    }
}

TEST(KeymapCodec, MacroKeysAreFoundThroughTheFactoryKeymap)
{
    const KeymapBuffer& factory = LargeModelFactory();
    KeyTable table = ClearedKeyTable();
    // The aux of a macro key's entry is not zero in a cleared table. It is carried over here so
    // that the entry can equal the decoded one.
    table[256] = Entry(KIND_DISABLED, 0, table[256].aux);
    table[265] = Entry(KIND_STOP_MACRO, 0, table[265].aux);
    KeymapBuffer out {};
    EncodeKeymapBlock(table, factory, {}, out);
    // The table entry says nothing about the slot; the encoder has to find the slot whose factory
    // value names 0x200.
    EXPECT_EQ(SlotValue(out, SlotOf(factory, 0x200)), Value {});
    EXPECT_EQ(SlotValue(out, SlotOf(factory, 0x209)), (Value { 5, 2, 0 }));

    KeyTable decoded;
    // The block holds no aux, so decoding must restore it from the cleared table: 0x0301 for entry
    // 256 and 0x1301 for 265. Entry 273 lies eight further on and has 0x1309, although its slot
    // was not changed.
    DecodeKeymapBlock(out, factory, decoded);
    EXPECT_EQ(decoded[256], Entry(KIND_DISABLED, 0, 0x0301));
    EXPECT_EQ(decoded[265], Entry(KIND_STOP_MACRO, 0, 0x1301));
    EXPECT_EQ(decoded[273].aux, 0x1309);
}

TEST(KeymapCodec, DecodingTurnsChangedSlotsIntoEntries)
{
    const KeymapBuffer& factory = SmallModelFactory();
    const int slotA = SlotOf(factory, 0x01E);
    struct Case {
        const char* what;
        Value value;
        KeyEntry expected;
    };
    // The factory value always reads as the default, so the other cases describe slots that differ
    // from it. Most values that cannot be understood switch the key off, but an unknown mouse
    // value and an empty modifier byte become a key entry with code 0.
    for (const Case& c : {
             // Macro ids count from 1 and positions from 0, so position 99 reads as id 100. System
             // control (4, 0x81, 0) and macro key values name a key in KeyCodeOfDeviceValue, yet
             // as the changed value of a slot they decode to a disabled key.
             Case { "factory value", SlotValue(factory, slotA), Entry(KIND_DEFAULT) },
             Case { "switched off", { 0, 0, 0 }, Entry(KIND_DISABLED) },
             Case { "system control", { 4, 0x81, 0 }, Entry(KIND_DISABLED) },
             Case { "first macro", { 5, 1, 0 }, Entry(KIND_MACRO, 1) },
             Case { "macro at position 99", { 5, 1, 99 }, Entry(KIND_MACRO, 100) },
             Case { "stop macro", { 5, 2, 0 }, Entry(KIND_STOP_MACRO) },
             Case { "function", { 5, 5, 3 }, Entry(KIND_FUNCTION, 3) },
             Case { "other macro command", { 5, 9, 0 }, Entry(KIND_DISABLED) },
             Case { "media V+", { 3, 0xE9, 0 }, Entry(KIND_MEDIA, 6) },
             Case { "media WWW Home", { 3, 0x23, 0x02 }, Entry(KIND_MEDIA, 8) },
             Case { "unknown usage", { 3, 0x99, 0x09 }, Entry(KIND_DISABLED) },
             Case { "left button", { 1, 1, 1 }, Entry(KIND_KEY, 0x171) },
             Case { "wheel down", { 1, 5, 0xFF }, Entry(KIND_KEY, 0x162) },
             Case { "unknown mouse value", { 1, 1, 3 }, Entry(KIND_KEY, 0) },
             Case { "key", { 2, 2, 0x05 }, Entry(KIND_KEY, 0x030) },
             Case { "Pause usage", { 2, 2, 0x48 }, Entry(KIND_KEY, 0x045) },
             Case { "Right Shift usage", { 2, 2, 0xE5 }, Entry(KIND_KEY, 0x036) },
             Case { "usage of no key", { 2, 2, 0x32 }, Entry(KIND_DISABLED) },
             Case { "modifiers", { 2, 1, 0x60 }, Entry(KIND_KEY, 0x036) },
             Case { "no modifier", { 2, 1, 0x00 }, Entry(KIND_KEY, 0) },
             Case { "other key command", { 2, 7, 0x01 }, Entry(KIND_DISABLED) },
             Case { "macro key value", { 6, 0xA2, 3 }, Entry(KIND_DISABLED) },
             Case { "unknown class", { 9, 1, 1 }, Entry(KIND_DISABLED) },
         }) {
        // A copy of the factory map with one slot replaced, so that the whole remaining table must
        // come out as cleared.
        KeymapBuffer block = factory;
        SetSlotValue(block, slotA, c.value);
        KeyTable table;
        table.fill(Entry(KIND_TEXT, 5)); // decoding starts from a cleared table
        DecodeKeymapBlock(block, factory, table);
        KeyTable expected = ClearedKeyTable();
        expected[KeyIndexOf(0x01E)] = c.expected;
        EXPECT_EQ(table, expected) << c.what;
    }
}

TEST(KeymapCodec, SlotsWithoutAKeyAreNeverTouched)
{
    KeymapBuffer factory = SmallModelFactory();
    // Slot 4 holds (5, 0, 0): no key. A block that differs there decodes to nothing, and an
    // encoded block keeps the factory value whatever the table says.
    ASSERT_EQ(KeyCodeOfDeviceValue(SlotValue(factory, 4)), 0);
    KeymapBuffer block = factory;
    // The value of A, which would decode to a key entry if slot 4 belonged to a key.
    SetSlotValue(block, 4, { 2, 2, 0x04 });
    KeyTable table;
    DecodeKeymapBlock(block, factory, table);
    EXPECT_EQ(table, ClearedKeyTable());

    KeyTable all = ClearedKeyTable();
    // This switches off all entries, those without a slot included, so whatever slot still has its
    // factory value was skipped by the encoder.
    for (KeyEntry& e : all)
        e = Entry(KIND_DISABLED);
    KeymapBuffer out {};
    EncodeKeymapBlock(all, factory, {}, out);
    EXPECT_EQ(SlotValue(out, 4), SlotValue(factory, 4));
    // Slot 53 holds (5, 2, 2), another value that names no key. Slot 8 is Esc and serves as the
    // counter-check: it has a key, so it must be switched off.
    EXPECT_EQ(SlotValue(out, 53), SlotValue(factory, 53));
    EXPECT_EQ(SlotValue(out, 8), Value {});
}

// Entries a key map can carry, chosen at random for the keys the factory map names.
class RandomTables {
public:
    // The sequence depends on the seed alone, so a failing round can be repeated.
    explicit RandomTables(uint32_t seed)
        : rng_(seed)
    {
        // Targets are limited to codes that survive the way to the device and back; any other code
        // would break the round trip without a fault in the codec.
        for (const NewKey& k : NewKeyList) {
            if (k.code != 0x146) // Break travels as Pause's usage and comes back as Pause
                targets_.push_back(k.code);
        }
        for (const MouseFunction& m : MouseList)
            targets_.push_back(m.code);
        for (const MediaFunction& m : MediaList)
            targets_.push_back(m.code); // as keys, by their own device codes
    }

    KeyTable Make(const KeymapBuffer& factory)
    {
        KeyTable table = ClearedKeyTable();
        for (int s = 0; s < kKeymapSlots; ++s) {
            const KeyCode key = KeyCodeOfDeviceValue(SlotValue(factory, s));
            // A slot without a key has no table entry to fill, and code 0 must not be turned into
            // an index.
            if (key == 0)
                continue;
            // Only kind and value are written. The aux stays as the cleared table has it, which is
            // also what decoding gives back.
            KeyEntry& e = table[static_cast<size_t>(KeyIndexOf(key))];
            e.value = 0;
            // Seven kinds have a case of their own and the eighth number falls to default, which
            // makes a key entry with a modifier as its target. Key entries therefore come up twice
            // as often as the other kinds.
            switch (Pick(8)) {
            case 0:
                e.kind = KIND_DEFAULT;
                break;
            case 1:
                e.kind = KIND_DISABLED;
                break;
            case 2:
                e.kind = KIND_KEY;
                // A key set to its own function encodes to the factory value and would come back
                // as KIND_DEFAULT, so such a target is drawn again.
                do {
                    e.value = targets_[static_cast<size_t>(Pick(static_cast<int>(targets_.size())))];
                } while (e.value == key); // the key's own function is its default
                break;
            case 3:
                e.kind = KIND_MACRO;
                // Ids 1 to 100, which the position function of the round trip maps to 0 to 99.
                e.value = 1 + Pick(100);
                break;
            case 4:
                e.kind = KIND_STOP_MACRO;
                break;
            case 5:
                e.kind = KIND_MEDIA;
                e.value = Pick(kMediaCount);
                break;
            case 6:
                e.kind = KIND_FUNCTION;
                e.value = Pick(kFunctionCount);
                break;
            default:
                e.kind = KIND_KEY;
                e.value = ModifierCodes[static_cast<size_t>(Pick(8))];
                // The same rule as for the other key targets, but with a fixed substitute, a mouse
                // button that is not a modifier.
                if (e.value == key)
                    e.value = kCodeMouseRight;
                break;
            }
        }
        return table;
    }

private:
    // The distribution includes both ends, hence n - 1. n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::mt19937 rng_;
    std::vector<KeyCode> targets_;
};

TEST(KeymapCodec, RoundTripKeepsEveryEntryAKeymapCarries)
{
    // The macro list holds ids 1..100 in order, as a list read from the keyboard does.
    const MacroIdToPositionFn position = [](int id) { return id - 1; };
    // One generator serves both models and runs on between rounds, so the 600 tables are drawn
    // from one continuing sequence.
    RandomTables tables(20261215);
    for (const KeymapBuffer* factory : { &SmallModelFactory(), &LargeModelFactory() }) {
        for (int round = 0; round < 300; ++round) {
            const KeyTable table = tables.Make(*factory);
            KeymapBuffer block {};
            EncodeKeymapBlock(table, *factory, position, block);
            KeyTable back;
            DecodeKeymapBlock(block, *factory, back);
            // The whole table is compared, so entries of keys without a slot are checked too: they
            // must still be as cleared.
            for (size_t k = 0; k < table.size(); ++k) {
                ASSERT_EQ(back[k], table[k]) << "round " << round << " entry " << k << " kind "
                                             << table[k].kind << " value " << table[k].value;
            }
        }
    }
}

TEST(KeymapCodec, EntriesAKeymapCannotCarryComeBackInTheirKeyboardForm)
{
    const KeymapBuffer& factory = SmallModelFactory();
    struct Case {
        const char* what;
        KeyEntry entry;
        KeyEntry back;
    };
    // Each case can be followed through both directions. Break encodes to (2, 2, 0x48), which
    // reads as Pause, 0x045. Code 0x054 becomes usage 0, which no key has, and so ends as
    // disabled. Text is written as (0, 0, 0), the value of a key that is switched off.
    for (const Case& c : {
             Case { "program", Entry(KIND_PROGRAM, 64), Entry(KIND_DEFAULT) },
             Case { "text", Entry(KIND_TEXT, 64), Entry(KIND_DISABLED) },
             Case { "Break", Entry(KIND_KEY, 0x146), Entry(KIND_KEY, 0x045) },
             Case { "extended Right Shift", Entry(KIND_KEY, 0x136), Entry(KIND_KEY, 0x036) },
             Case { "repeat count", Entry(KIND_MACRO, 2, 5), Entry(KIND_MACRO, 2) },
             Case { "reserved words", KeyEntry { KIND_STOP_MACRO, 0, 0, 7, 9 }, Entry(KIND_STOP_MACRO) },
             Case { "key without device code", Entry(KIND_KEY, 0x054), Entry(KIND_DISABLED) },
             Case { "the key's own function", Entry(KIND_KEY, 0x030), Entry(KIND_DEFAULT) },
         }) {
        KeyTable table = ClearedKeyTable();
        // The key is B, 0x030, so the case with target 0x030 sets it to its own function and
        // encodes to the factory value.
        table[KeyIndexOf(0x030)] = c.entry;
        KeymapBuffer block {};
        // Position is id - 1 and decoding adds the 1 again, so macro 2 keeps its id and loses just
        // its repeat count of 5.
        EncodeKeymapBlock(
            table, factory, [](int id) { return id - 1; }, block);
        KeyTable back;
        DecodeKeymapBlock(block, factory, back);
        EXPECT_EQ(back[KeyIndexOf(0x030)], c.back) << c.what;
    }
}

} // namespace
} // namespace vexlo::keys
