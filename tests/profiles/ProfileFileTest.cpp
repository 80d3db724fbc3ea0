// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sys/stat.h>

#include "ProfileTestSupport.h"
#include "profiles/ProfileFile.h"

namespace vexlo::profiles {
namespace {

using testing::ReadBytes;
using testing::SampleMacro;
using testing::TempFolder;
using testing::WriteBytes;

// A global entry number is table * 512 + index, which makes these three 5, 519 and 1556. They are
// in ascending order, and the pool tests rely on that, because texts are packed by entry number.
constexpr int kProgramEntry = GlobalEntryNumber(0, 5);
constexpr int kTextEntry = GlobalEntryNumber(1, 7);
constexpr int kOtherKindEntry = GlobalEntryNumber(3, 20);

// Reads the entry, changes only its kind and value, and writes it back, so the other fields keep
// what they had. For kinds that carry a text the value is temporary, since saving replaces it with
// the text's offset in the pool.
void SetKind(ConfigImage& config, int globalEntry, uint16_t kind, int32_t value = 0)
{
    keys::KeyEntry entry = config.Entry(globalEntry / 512, globalEntry % 512);
    entry.kind = kind;
    entry.value = value;
    config.SetEntry(globalEntry / 512, globalEntry % 512, entry);
}

TEST(ProfileFile, EmptyProfileHasTheExactHeaderAndPresets)
{
    TempFolder dir;
    ASSERT_EQ(CreateEmptyProfile(dir / "empty.vxl"), 1);
    const std::vector<uint8_t> file = ReadBytes(dir / "empty.vxl");
    ASSERT_EQ(file.size(), 32832u);

    std::vector<uint8_t> header
        = { 0x46, 0x44, 0x20, 0x00, 0x03, 0x00, 0x01, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00 };
    // The last header byte is the checksum. The 31 bytes before it add up to 0x176, of which the
    // low byte 0x76 is stored. Bytes 8 and 9 hold the file size 0x8040, which is 32832.
    header.resize(31, 0);
    header.push_back(0x76);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 32), header);

    const std::vector<uint8_t> deviceBlock = { 0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x02, 0, 0, 0, 0, 0x45, 0x0C, 0x04, 0x50, 0x4F, 0x1C, 0x0E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32, file.begin() + 64), deviceBlock);

    // Table 0: only the G-key codes; tables 1 to 3: all zero.
    for (int g = 0; g < kTotalEntries; ++g) {
        const std::size_t at = EntryOffset(g);
        uint16_t expectedCode = 0;
        // Two runs of nine codes follow each other: entries 256 to 264 get 0x0301 to 0x0309, and
        // entries 265 to 273 get 0x1301 to 0x1309.
        if (g >= 256 && g < 265)
            expectedCode = static_cast<uint16_t>(0x0301 + g - 256);
        else if (g >= 265 && g < 274)
            expectedCode = static_cast<uint16_t>(0x1301 + g - 265);
        ASSERT_EQ(ReadU16(file, at + kEntryCode), expectedCode) << "entry " << g;
        ASSERT_EQ(ReadU16(file, at), 0) << "entry " << g;
        for (std::size_t b = 4; b < 16; ++b)
            ASSERT_EQ(file[at + b], 0) << "entry " << g;
    }

    ConfigImage config;
    config.ReleaseAll();
    // The overload that fills an image in memory must give the same bytes as the one that writes a
    // file.
    ASSERT_EQ(CreateEmptyProfile(config), 1);
    EXPECT_EQ(config.image, file);
}

// The total is 32832 for the image, 2 records of 32512 and 40 bytes of pool, 97896 together. The
// second macro has no events but still takes a full record.
TEST(ProfileFile, SizeCountsMacrosAndThePool)
{
    TempFolder dir;
    ConfigImage config;
    config.macros = { SampleMacro(1, 3), SampleMacro(2, 0) };
    SetKind(config, kProgramEntry, keys::KIND_PROGRAM);
    config.SetKeyPath(kProgramEntry, std::u16string(19, u'p')); // 38 + 2 bytes
    ASSERT_EQ(config.keyPathBytes, 40u);

    ASSERT_EQ(SaveProfileFile(config, dir / "two.vxl"), 1);
    const std::vector<uint8_t> file = ReadBytes(dir / "two.vxl");
    EXPECT_EQ(file.size(), 97896u);
    EXPECT_EQ(ReadU32(file, kHdrTotalSize), 97896u);
    EXPECT_EQ(ReadU16(file, kHdrMacroCount), 2);
    EXPECT_EQ(ReadU32(file, kHdrPoolSize), 40u);
    EXPECT_EQ(ValidateProfileFile(dir / "two.vxl"), 1);
}

// Two text entries and a slot whose entry has another kind: the texts are packed in entry
// order, the foreign slot still counts in S and leaves zeros at the pool's end.
TEST(ProfileFile, TextPoolPacksTextsInEntryOrder)
{
    TempFolder dir;
    ConfigImage config;
    // The value 1234, like the 99 below, must not reach the file, because saving puts the pool
    // offset in its place.
    SetKind(config, kProgramEntry, keys::KIND_PROGRAM, 1234);
    config.SetKeyPath(kProgramEntry, u"a");
    SetKind(config, kTextEntry, keys::KIND_TEXT, 99);
    config.SetKeyPath(kTextEntry, u"bc");

    ASSERT_EQ(SaveProfileFile(config, dir / "pool.vxl"), 1);
    std::vector<uint8_t> file = ReadBytes(dir / "pool.vxl");
    // A text takes its characters and a terminating zero in units of 2 bytes. "a" needs 4 bytes at
    // offset 0 and "bc" needs 6 at offset 4, so the pool is 10 bytes long.
    EXPECT_EQ(ReadU32(file, kHdrPoolSize), 10u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32832, file.end()),
        (std::vector<uint8_t> { 'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0 }));
    EXPECT_EQ(ReadU32(file, EntryOffset(kProgramEntry) + kEntryValue), 0u);
    EXPECT_EQ(ReadU32(file, EntryOffset(kTextEntry) + kEntryValue), 4u);
    EXPECT_EQ(config.Entry(1, 7).value, 4); // the in-memory image is updated too

    // The entry is a plain key, so its value 0x1E has to stay and must not become an offset. The
    // slot's text still adds 8 bytes to the pool size, 18 in total, but only as zeros.
    SetKind(config, kOtherKindEntry, keys::KIND_KEY, 0x1E);
    config.SetKeyPath(kOtherKindEntry, u"xyz");
    ASSERT_EQ(SaveProfileFile(config, dir / "pool.vxl"), 1);
    file = ReadBytes(dir / "pool.vxl");
    EXPECT_EQ(ReadU32(file, kHdrPoolSize), 18u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 32832, file.end()),
        (std::vector<uint8_t> { 'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(ReadU32(file, EntryOffset(kOtherKindEntry) + kEntryValue), 0x1Eu);
    EXPECT_EQ(ValidateProfileFile(dir / "pool.vxl"), 1);
}

// Uses a different value in nearly every field, so that swapped, shortened or misplaced fields
// cannot go unnoticed. Saving writes the pool offsets into the saved image as well, which is why
// both images can be compared byte by byte afterwards.
TEST(ProfileFile, SaveThenLoadRestoresEverything)
{
    TempFolder dir;
    ConfigImage saved;
    // Every entry different, trailing 8 bytes included; every 97th entry carries a text.
    for (int g = 0; g < kTotalEntries; ++g) {
        // The multiplication is unsigned because it overflows for larger entry numbers: it then
        // wraps around, while signed overflow would be undefined.
        keys::KeyEntry e { static_cast<uint16_t>(g % 9), static_cast<uint16_t>(g * 3), g * 11,
            static_cast<int32_t>(0x01020304u * static_cast<uint32_t>(g)), -g };
        // Removes the text kinds that the remainder produced by chance. Only every 97th entry gets
        // one below, together with a matching slot.
        if (CarriesText(e.kind))
            e.kind = keys::KIND_KEY;
        if (g % 97 == 0)
            e.kind = (g % 2) ? keys::KIND_PROGRAM : keys::KIND_TEXT;
        // The texts have lengths that vary with g % 13, so the pool offsets are not evenly spaced.
        // Entry 0 gets an empty text.
        saved.SetEntry(g / 512, g % 512, e);
        if (g % 97 == 0)
            saved.SetKeyPath(
                g, g == 0 ? std::u16string() : u"/usr/bin/t\u00fcl " + std::u16string(g % 13, u'x'));
    }
    // Replaces the text that entry 97 got in the loop. The length 8 is passed explicitly because
    // building the string from the literal alone would stop at the embedded zero.
    saved.SetKeyPath(97, std::u16string(u"cut\0here", 8)); // a file ends a text at its zero
    EXPECT_EQ(saved.keyPaths[97].text, u"cut");
    // Ids out of order, a full record and an empty one. Unlike the keyboard's macro area, the file
    // stores ids, so 4, 1 and 100 come back in that order.
    saved.macros = { SampleMacro(4, 4000), SampleMacro(1, 1), SampleMacro(100, 0) };
    ASSERT_EQ(SaveProfileFile(saved, dir / "all.vxl"), 1);

    ConfigImage loaded;
    loaded.ReleaseAll();
    ASSERT_EQ(LoadProfileFile(loaded, dir / "all.vxl"), 1);
    EXPECT_EQ(loaded.image, saved.image); // all 2048 entries, all 16 bytes each
    EXPECT_EQ(loaded.macros, saved.macros);
    EXPECT_EQ(loaded.keyPathBytes, saved.keyPathBytes);
    for (int g = 0; g < kTotalEntries; ++g)
        ASSERT_EQ(loaded.keyPaths[g], saved.keyPaths[g]) << "slot " << g;
    // The length is in bytes and includes the terminator, so an empty text counts 2, which
    // distinguishes it from a slot without a text.
    EXPECT_EQ(loaded.keyPaths[0].length, 2u); // an empty text is still a text

    // Saving what was loaded gives the same file.
    ASSERT_EQ(SaveProfileFile(loaded, dir / "again.vxl"), 1);
    EXPECT_EQ(ReadBytes(dir / "again.vxl"), ReadBytes(dir / "all.vxl"));
}

// The file must already exist, otherwise the call returns 0 and creates nothing. What the file
// contains does not matter: three bytes that are no profile are replaced by a full image.
TEST(ProfileFile, SaveProfileCacheWritesOnlyAnExistingFile)
{
    TempFolder dir;
    ConfigImage config;
    EXPECT_EQ(SaveProfileCache(config, dir / "$Profile0"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "$Profile0"));
    WriteBytes(dir / "$Profile0", { 1, 2, 3 });
    EXPECT_EQ(SaveProfileCache(config, dir / "$Profile0"), 1);
    EXPECT_EQ(ReadBytes(dir / "$Profile0").size(), 32832u);
}

// One damage applied to a valid empty profile. formatMessage says whether the callback is
// expected: it reports a header that was read and found wrong, not a file that is too short or
// cannot be read.
struct ValidationCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    int expected;
    bool formatMessage;
};

// Recomputes the checksum after a header field was changed. Without this the checksum test would
// reject the file first, and the case would say nothing about its own field. The file must have at
// least 32 bytes.
void Reseal(std::vector<uint8_t>& file)
{
    file[kHdrChecksum] = ComputeHeaderChecksum(std::span(file).first<31>());
}

TEST(ProfileFile, ValidationChecksTheHeaderNotTheFileSize)
{
    // BuildProfileHeader writes sizes and a checksum that agree, so 101 macros can only be refused
    // for the limit of 100. With 100 macros the header is accepted although the file holds none of
    // them, as only the 32832 bytes of the image block have to be present.
    const std::vector<ValidationCase> cases = {
        { "valid", [](auto&) {}, 1, false },
        { "flag 1 accepted", [](auto& f) { f[kHdrFlag] = 1, Reseal(f); }, 1, false },
        { "flag 2 rejected", [](auto& f) { f[kHdrFlag] = 2, Reseal(f); }, 0, true },
        { "bad checksum", [](auto& f) { f[kHdrChecksum] ^= 1; }, 0, true },
        { "bad magic", [](auto& f) { f[0] = 0x47, Reseal(f); }, 0, true },
        { "bad version", [](auto& f) { f[kHdrVersionMinor] = 2, Reseal(f); }, 0, true },
        { "bad entry count", [](auto& f) { WriteU16(f, kHdrEntryCount, 2047), Reseal(f); }, 0, true },
        { "T inconsistent", [](auto& f) { WriteU32(f, kHdrTotalSize, 32833), Reseal(f); }, 0, true },
        { "101 macros even when sizes add up", [](auto& f) { BuildProfileHeader(f, 101, 0); }, 0, true },
        { "100 macros declared, file shorter than T", [](auto& f) { BuildProfileHeader(f, 100, 6); }, 1,
            false },
        { "32831 bytes", [](auto& f) { f.pop_back(); }, 0, false },
        { "empty file", [](auto& f) { f.clear(); }, 0, false },
    };
    TempFolder dir;
    std::vector<uint8_t> empty(kImageBlockSize);
    BuildEmptyImage(empty);
    for (const ValidationCase& c : cases) {
        // Starts from the undamaged bytes each time, so the cases do not add up.
        std::vector<uint8_t> file = empty;
        c.change(file);
        WriteBytes(dir / "case.vxl", file);
        int messages = 0;
        const int result = ValidateProfileFile(
            dir / "case.vxl", [&](std::string_view key, const std::filesystem::path& p) {
                ++messages;
                EXPECT_EQ(key, "PROFILE_FORMAT_ERROR");
                EXPECT_EQ(p, dir / "case.vxl");
            });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(messages, c.formatMessage ? 1 : 0) << c.name;
    }
    int messages = 0;
    EXPECT_EQ(ValidateProfileFile(dir / "missing.vxl", [&](auto, auto&) { ++messages; }), 0);
    // A directory gives 0 without a message, just like a missing file.
    EXPECT_EQ(ValidateProfileFile(dir.path(), [&](auto, auto&) { ++messages; }), 0);
    // A named pipe nobody writes to must not make the check wait.
    ASSERT_EQ(::mkfifo((dir / "pipe.vxl").c_str(), 0600), 0);
    EXPECT_EQ(ValidateProfileFile(dir / "pipe.vxl", [&](auto, auto&) { ++messages; }), 0);
    EXPECT_EQ(messages, 0);
}

// Files that are short or whose entries point anywhere: the loader reports what it could not
// read and keeps only bytes it read, from inside the pool.
TEST(ProfileFile, LoaderUsesOnlyBytesItReadFromThePool)
{
    TempFolder dir;
    ConfigImage source;
    source.macros = { SampleMacro(1, 5), SampleMacro(2, 7) };
    // The resulting pool has 14 bytes: "abc" with its terminator takes 8 and "de" takes 6. The
    // cuts below are measured against this.
    SetKind(source, kProgramEntry, keys::KIND_PROGRAM);
    source.SetKeyPath(kProgramEntry, u"abc");
    SetKind(source, kTextEntry, keys::KIND_TEXT);
    source.SetKeyPath(kTextEntry, u"de");
    ASSERT_EQ(SaveProfileFile(source, dir / "full.vxl"), 1);
    const std::vector<uint8_t> full = ReadBytes(dir / "full.vxl"); // pool: "abc" at 0, "de" at 8

    // Takes the bytes by value so that a case can pass a shortened copy. The image is released
    // before loading, so what a check finds comes from this file.
    auto load = [&](std::vector<uint8_t> bytes, ConfigImage& config) {
        WriteBytes(dir / "case.vxl", bytes);
        config.ReleaseAll();
        return LoadProfileFile(config, dir / "case.vxl");
    };

    {
        SCOPED_TRACE("cut inside the second macro");
        ConfigImage c;
        // Leaves 100 bytes of the second record. The incomplete macro is not kept, the first one
        // is, and the pool behind it was not reached, so no text appears.
        ASSERT_EQ(load({ full.begin(), full.begin() + 32832 + 32512 + 100 }, c), 0);
        EXPECT_EQ(c.macros, std::vector<macros::MacroRecord> { source.macros[0] });
        EXPECT_EQ(c.keyPathBytes, 0u);
        EXPECT_TRUE(c.keyPaths[kProgramEntry].empty());
    }
    {
        SCOPED_TRACE("cut inside the pool");
        ConfigImage c;
        // Leaves 9 of the 14 pool bytes. "abc" is complete in the first 8, while "de" starts at 8,
        // where only half a unit remains, so it becomes an empty text of 2 bytes.
        ASSERT_EQ(load({ full.begin(), full.end() - 5 }, c), 0);
        EXPECT_EQ(c.keyPaths[kProgramEntry].text, u"abc");
        EXPECT_EQ(c.keyPaths[kTextEntry].text, u""); // its offset is beyond what was read
        EXPECT_EQ(c.keyPathBytes, 8u + 2u);
    }
    {
        SCOPED_TRACE("cut inside the image block");
        ConfigImage c;
        // A partly read image is not used at all. The loader puts the empty image in its place, so
        // the tables are not a mixture of old, new and missing entries.
        ASSERT_EQ(load({ full.begin(), full.begin() + 1000 }, c), 0);
        std::vector<uint8_t> empty(kImageBlockSize);
        BuildEmptyImage(empty);
        EXPECT_EQ(c.image, empty);
        EXPECT_TRUE(c.macros.empty());
    }
    {
        SCOPED_TRACE("offsets outside the pool, odd, and a text without terminator");
        std::vector<uint8_t> bytes = full;
        // Adding a length to an offset this close to the 32-bit limit would wrap around, so it has
        // to be compared with the pool size first.
        WriteU32(bytes, EntryOffset(kProgramEntry) + kEntryValue, 0xFFFFFFF0u);
        WriteU32(bytes, EntryOffset(kTextEntry) + kEntryValue, 3); // rounded down to 2: "bc"
        // Cuts the pool from 14 to 6 bytes, and the header is changed to match. The file is then
        // complete as far as the loader is concerned, which is why it returns 1 in spite of the
        // bad offsets.
        bytes.resize(bytes.size() - 8); // pool: "abc" without its end
        WriteU32(bytes, kHdrPoolSize, 6);
        ConfigImage c;
        ASSERT_EQ(load(bytes, c), 1);
        EXPECT_EQ(c.keyPaths[kProgramEntry].text, u"");
        EXPECT_EQ(c.keyPaths[kProgramEntry].length, 2u);
        EXPECT_EQ(c.keyPaths[kTextEntry].text, u"bc");
        // The rejected offset gives an empty text of 2 bytes. "bc" takes 6 because its slot counts
        // a terminator, although the pool ended without one.
        EXPECT_EQ(c.keyPathBytes, 2u + 6u);
    }
    {
        SCOPED_TRACE("a header that declares far more than the file holds");
        // The file ends right after the image, so the first of the 65535 declared records is
        // already incomplete. The loader returns 0 and must not rely on the declared numbers for
        // the amount of data.
        std::vector<uint8_t> bytes(full.begin(), full.begin() + 32832);
        WriteU16(bytes, kHdrMacroCount, 0xFFFF);
        WriteU32(bytes, kHdrPoolSize, 0xFFFFFFF0u);
        ConfigImage c;
        EXPECT_EQ(load(bytes, c), 0);
        EXPECT_TRUE(c.macros.empty());
    }
    {
        SCOPED_TRACE("many entries pointing at one long text");
        ConfigImage big;
        SetKind(big, kProgramEntry, keys::KIND_PROGRAM);
        big.SetKeyPath(kProgramEntry, std::u16string(1000, u'x'));
        ASSERT_EQ(SaveProfileFile(big, dir / "big.vxl"), 1);
        std::vector<uint8_t> bytes = ReadBytes(dir / "big.vxl");
        const uint32_t offset = ReadU32(bytes, EntryOffset(kProgramEntry) + kEntryValue);
        // Makes all entries refer to the same text. Each slot gets its own copy, so without a
        // limit per text a small file could demand far more memory than its size suggests.
        for (int entry = 0; entry < 2048; ++entry) {
            WriteU16(bytes, EntryOffset(entry) + kEntryKind, keys::KIND_TEXT);
            WriteU32(bytes, EntryOffset(entry) + kEntryValue, offset);
        }
        ASSERT_EQ(ValidateProfileFile(dir / "big.vxl"), 1);
        ConfigImage c;
        EXPECT_EQ(load(bytes, c), 1);
        // Every text is cut at 260 characters: all 2048 together stay near 1 MB.
        EXPECT_EQ(c.keyPaths[0].text, std::u16string(260, u'x'));
        // 260 characters and the terminator are 261 units of 2 bytes.
        EXPECT_EQ(c.keyPaths[2047].length, 522u);
        EXPECT_EQ(c.keyPathBytes, 2048u * 522u);
    }
    {
        SCOPED_TRACE("complete files whose entries share the pool's bytes");
        // With no pool at all, or a single zero unit, an offset of 0 is the only one the entries
        // can have. Both entries get an empty text of their own, so the 4 bytes counted in memory
        // are more than the pool in the file holds.
        for (uint32_t poolSize : { 0u, 2u }) {
            std::vector<uint8_t> bytes(kImageBlockSize + poolSize);
            BuildEmptyImage(bytes);
            // Has to follow BuildEmptyImage, which writes a header for a file without a pool.
            BuildProfileHeader(bytes, 0, poolSize);
            for (int entry : { kProgramEntry, kTextEntry })
                WriteU16(bytes, EntryOffset(entry) + kEntryKind, keys::KIND_PROGRAM);
            WriteBytes(dir / "shared.vxl", bytes);
            ASSERT_EQ(ValidateProfileFile(dir / "shared.vxl"), 1);
            ConfigImage c;
            EXPECT_EQ(load(bytes, c), 1) << poolSize;
            EXPECT_EQ(c.keyPaths[kProgramEntry], (KeyPathSlot { u"", 2 }));
            EXPECT_EQ(c.keyPaths[kTextEntry], (KeyPathSlot { u"", 2 }));
            EXPECT_EQ(c.keyPathBytes, 4u);
        }
    }
    ConfigImage c;
    EXPECT_EQ(LoadProfileFile(c, dir / "missing.vxl"), 0);
}

} // namespace
} // namespace vexlo::profiles
