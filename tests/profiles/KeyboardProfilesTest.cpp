// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <thread>

#include "ProfileTestSupport.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileCache.h"
#include "profiles/ProfileFile.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

namespace vexlo::profiles {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Exported macros without a stored name would be called by this prefix and their number.
const std::u16string kPrefix = u"Macro ";

// A simulated keyboard attached to a device link the way the presence monitor leaves it.
struct AttachedKeyboard {
    // The order of these members matters: the backend is built from the keyboard and the link from
    // the backend, and they are destroyed in reverse.
    std::shared_ptr<sim::SimKeyboard> keyboard = sim::SimKeyboard::Create();
    sim::SimHidBackend backend { keyboard };
    device::DeviceLink link { backend };

    AttachedKeyboard()
    {
        // An EXPECT is used because the ASSERT macros contain a return statement, which a
        // constructor does not allow.
        EXPECT_TRUE(link.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
        link.SetKeyboardConnected(true);
        link.SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
        // The default key map is the reference that profile maps are decoded against, so it has to
        // be on the link before an export. Without it each factory key would look like a changed
        // one.
        keys::KeymapBuffer factory {};
        const std::vector<uint8_t> bytes = keyboard->FactoryKeymap();
        std::copy(bytes.begin(), bytes.end(), factory.begin());
        link.SetDefaultKeymap(factory);
        link.SetMacroCapacity(keyboard->MacroCapacity());
    }
};

// The macro area of one macro "ab": press of A after 120 ms, release after 0 ms.
const std::vector<uint8_t> kOneMacroArea = { 0xAA, 0x55, 34, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 2,
    0, 3, 2, 0x0C, 0xA0, 0x02, 0x04, 0x00, 0x20, 0x02, 0x04, 'a', 0, 'b', 0 };

// The length comes from the size field, raised to at least the 16 header bytes and cut at maxSize.
// Without the marker the size field is ignored, so the stated 34 in the first case still gives 16.
TEST(KeyboardProfiles, RawMacroAreaReadIsAsLongAsItsHeaderSaysWithinTheLimit)
{
    struct Case {
        std::vector<uint8_t> header; // written at the start of the area
        std::size_t maxSize;
        std::size_t expectedLength;
    };
    const std::vector<Case> cases {
        { { 0xAB, 0x55, 34, 0 }, 4096, 16 }, // no marker: the header alone
        { kOneMacroArea, 4096, 34 }, // the whole area
        { { 0xAA, 0x55, 0x00, 0x01 }, 100, 100 }, // 256 stated, cut at the limit
        { { 0xAA, 0x55, 4, 0 }, 4096, 16 }, // never shorter than the header
    };
    for (const Case& c : cases) {
        // Each case gets a fresh keyboard, because SetMacroArea writes only the given bytes and
        // the rest of an earlier area would stay in memory.
        AttachedKeyboard kb;
        ASSERT_TRUE(kb.keyboard->SetMacroArea(0, c.header));
        std::vector<uint8_t> area;
        ASSERT_TRUE(ReadKeyboardMacroArea(kb.link, area, c.maxSize));
        // The expected bytes are taken from the simulated memory, since a case may write fewer
        // bytes than are read back.
        const std::vector<uint8_t> memory = kb.keyboard->MacroArea();
        EXPECT_EQ(
            area, std::vector<uint8_t>(memory.begin(), memory.begin() + std::ptrdiff_t(c.expectedLength)))
            << c.expectedLength;
    }
    // A refused read is a failure.
    AttachedKeyboard kb;
    ASSERT_TRUE(kb.keyboard->SetMacroArea(0, kOneMacroArea));
    kb.keyboard->FailReplies(1, 0xFE, 1);
    std::vector<uint8_t> area;
    EXPECT_FALSE(ReadKeyboardMacroArea(kb.link, area));
}

// A keyboard without a valid macro area still exports its key maps. The result is a complete
// profile file with no macro records, not a failure.
TEST(KeyboardProfiles, ExportWithoutMacroMarkerWritesAnImageOnly)
{
    TempFolder dir;
    AttachedKeyboard kb;
    std::vector<uint8_t> map = kb.keyboard->Keymap(1);
    // A slot takes 3 bytes, so slot 9 covers bytes 27 to 29.
    std::fill(map.begin() + 27, map.begin() + 30, uint8_t { 0 }); // slot 9 switched off
    ASSERT_TRUE(kb.keyboard->SetKeymap(1, map));
    kb.keyboard->SetMacroArea(0, std::vector<uint8_t> { 0xAB, 0x55, 34, 0, 1, 0 }); // no marker

    ASSERT_EQ(ExportKeyboardProfiles(kb.link, dir / "kb.vxl", kPrefix), 1);
    const std::vector<uint8_t> file = ReadBytes(dir / "kb.vxl");
    // 64 bytes in front of the tables and 2048 entries of 16 bytes give 32832.
    ASSERT_EQ(file.size(), 32832u);
    EXPECT_EQ(ReadU16(file, kHdrMacroCount), 0);
    EXPECT_EQ(ValidateProfileFile(dir / "kb.vxl"), 1);

    ConfigImage config;
    config.ReleaseAll();
    ASSERT_EQ(LoadProfileFile(config, dir / "kb.vxl"), 1);
    keys::KeyTable expected1;
    // Decoding the default map against itself gives the table of a profile in which no key was
    // changed.
    keys::DecodeKeymapBlock(kb.link.DefaultKeymap(), kb.link.DefaultKeymap(), expected1);
    EXPECT_EQ(config.Table(0), expected1); // untouched profile: cleared table with G-key codes
    EXPECT_EQ(config.Table(0)[256].aux, 0x0301);
    int disabled = 0;
    // The comparison adds 1 for each match. A total of exactly 1 shows that switching off one slot
    // did not spill over into its neighbours.
    for (const keys::KeyEntry& e : config.Table(1))
        disabled += e.kind == keys::KIND_DISABLED;
    EXPECT_EQ(disabled, 1);
    // Nothing from the keyboard goes into the fourth table, which stays all zero.
    EXPECT_EQ(config.Table(3), keys::KeyTable {});
}

TEST(KeyboardProfiles, ExportDecodesTheMacroArea)
{
    TempFolder dir;
    AttachedKeyboard kb;
    ASSERT_TRUE(kb.keyboard->SetMacroArea(0, kOneMacroArea));
    ASSERT_EQ(ExportKeyboardProfiles(kb.link, dir / "kb.vxl", kPrefix), 1);
    // Each macro adds a record of fixed size: 512 bytes of leading fields and 4000 events of 8
    // bytes, 32512 together, however few events are used.
    EXPECT_EQ(ReadBytes(dir / "kb.vxl").size(), 32832u + 32512u);

    ConfigImage config;
    config.ReleaseAll();
    ASSERT_EQ(LoadProfileFile(config, dir / "kb.vxl"), 1);
    ASSERT_EQ(config.macroCount(), 1);
    const macros::MacroRecord& m = config.macros[0];
    EXPECT_EQ(m.name, u"ab");
    EXPECT_EQ(m.id, 1);
    EXPECT_EQ(m.repeatCount, 3);
    ASSERT_EQ(m.events.size(), 2u);
    EXPECT_EQ(m.events[0], (macros::MacroEvent { 120, 0x1E, macros::kActionPress }));
    EXPECT_EQ(m.events[1], (macros::MacroEvent { 0, 0x1E, macros::kActionRelease }));
}

// One macro that cannot be decoded does not stop the export. The others are written, and the macro
// count in the file covers only those.
TEST(KeyboardProfiles, ExportLeavesDamagedMacrosOut)
{
    TempFolder dir;
    AttachedKeyboard kb;
    const std::vector<macros::MacroRecord> list = { testing::SampleMacro(1, 3), testing::SampleMacro(2, 5) };
    std::vector<uint8_t> area(macros::MacroAreaSize(list).withNames);
    ASSERT_TRUE(macros::EncodeMacroArea(list, area, true));
    // The offset table starts at 16 with 2 bytes per macro, so 18 is the entry of the second one.
    WriteU16(area, 18, 0xFFF0); // the second block's offset points outside the area
    ASSERT_TRUE(kb.keyboard->SetMacroArea(0, area));

    ASSERT_EQ(ExportKeyboardProfiles(kb.link, dir / "kb.vxl", kPrefix), 1);
    EXPECT_EQ(ValidateProfileFile(dir / "kb.vxl"), 1);
    ConfigImage config;
    config.ReleaseAll();
    ASSERT_EQ(LoadProfileFile(config, dir / "kb.vxl"), 1);
    ASSERT_EQ(config.macroCount(), 1);
    EXPECT_EQ(config.macros[0].name, list[0].name);
    EXPECT_EQ(config.macros[0].events.size(), list[0].events.size());
}

// The file at the target path must stay as it was unless the keyboard has been read completely.
// Whichever step fails, the function returns 0.
TEST(KeyboardProfiles, ExportFailuresLeaveTheFileAlone)
{
    struct Case {
        const char* name;
        std::function<void(AttachedKeyboard&)> arrange;
    };
    const std::vector<Case> cases = {
        { "keyboard gone", [](AttachedKeyboard& kb) { kb.link.SetKeyboardConnected(false); } },
        { "key map refused",
            [](AttachedKeyboard& kb) {
                kb.link.SetActiveProfileCache(0);
                kb.keyboard->FailReplies(1, sim::SimKeyboard::kStatusRejected, 9);
            } },
        { "macro area unreadable",
            [](AttachedKeyboard& kb) {
                kb.link.SetActiveProfileCache(0);
                kb.keyboard->FailReplies(1, sim::SimKeyboard::kStatusRejected, 21);
            } },
    };
    for (const Case& c : cases) {
        TempFolder dir;
        AttachedKeyboard kb;
        c.arrange(kb);
        // These three bytes are not a valid profile, so any attempt to open the file for writing
        // or replace it would be noticed.
        WriteBytes(dir / "kb.vxl", { 7, 7, 7 });
        EXPECT_EQ(ExportKeyboardProfiles(kb.link, dir / "kb.vxl", kPrefix), 0) << c.name;
        EXPECT_EQ(ReadBytes(dir / "kb.vxl"), (std::vector<uint8_t> { 7, 7, 7 })) << c.name;
    }
}

// dir has to come first, because the data folder and the paths are derived from it. At the end it
// is destroyed last, after everything that refers to files inside it.
struct RefreshFixture : ::testing::Test {
    TempFolder dir;
    settings::UserDataFolder data = settings::UserDataFolder::At(dir / "Taviro");
    settings::AppPaths paths = settings::AppPaths::ForProgramFolder(dir / "program");
    AttachedKeyboard kb;
    ConfigImage config;
};

TEST_F(RefreshFixture, RefreshLoadsTheKeyboardThroughTheCacheFile)
{
    kb.keyboard->SetActiveProfile(2);
    ASSERT_TRUE(kb.keyboard->SetMacroArea(0, kOneMacroArea));
    // Left over in memory from before the refresh. It must be gone afterwards, since the refresh
    // replaces the whole image and does not merge into it.
    config.SetKeyPath(3, u"gone after a refresh");
    // Tells three outcomes apart: -2 if the callback was not called, -3 if the lock was free
    // during the call, and otherwise the profile number.
    int shownUnderLock = -2;
    const RefreshResult r
        = RefreshFromKeyboard(kb.link, config, data, paths, kPrefix, false, [&](int profile) {
              // The attempt runs on another thread because a thread must not call try_lock on a
              // standard mutex it already holds. It has to fail, which shows that the lock is held
              // while the callback runs. A callback that takes CfgLock itself would therefore
              // block.
              std::thread other([&] { shownUnderLock = config.CfgLock.try_lock() ? -3 : profile; });
              // Joining here guarantees that the result is written, and the captured references
              // are still valid, before the callback returns.
              other.join();
          });
    EXPECT_EQ(r.profile, 2);
    EXPECT_TRUE(r.fromKeyboard);
    EXPECT_TRUE(r.disableApply);
    EXPECT_EQ(shownUnderLock, 2);
    EXPECT_EQ(config.macroCount(), 1);
    EXPECT_EQ(config.keyPathBytes, 0u);
    EXPECT_TRUE(config.keyPaths[3].empty());

    const std::filesystem::path cache = GetProfileCachePath(data, paths, 2);
    EXPECT_EQ(cache, dir / "Taviro" / "$Profile0");
    // With these paths the profile number does not change the name, so profiles 1 and 2 share one
    // cache file.
    EXPECT_EQ(GetProfileCachePath(data, paths, 1), cache);
    EXPECT_EQ(ReadBytes(cache).size(), 32832u + 32512u);
}

// With no keyboard the previous contents are still discarded, here a macro. The profile is
// reported as -1, and no cache file is created that a later start could mistake for a keyboard's.
TEST_F(RefreshFixture, RefreshWithoutKeyboardGivesAnEmptyImage)
{
    config.macros = { testing::SampleMacro(1, 2) };
    kb.link.SetKeyboardConnected(false);
    const RefreshResult r = RefreshFromKeyboard(kb.link, config, data, paths, kPrefix, true);
    EXPECT_EQ(r.profile, -1);
    EXPECT_FALSE(r.fromKeyboard);
    EXPECT_FALSE(r.disableApply);
    ConfigImage empty;
    // A newly constructed ConfigImage is the reference for an empty image, so the test does not
    // depend on its byte layout.
    EXPECT_EQ(config.image, empty.image);
    EXPECT_TRUE(config.macros.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Taviro" / "$Profile0"));
}

} // namespace
} // namespace vexlo::profiles
