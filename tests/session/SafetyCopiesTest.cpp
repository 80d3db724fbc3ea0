// SPDX-License-Identifier: GPL-3.0-or-later
// Safety copies: the keyboard as first found is kept before the first write of any kind,
// dated copies before the operations that replace much of it, and no write without them.
#include "SessionFixture.h"

#include "device/KeyboardName.h"
#include "keys/KeyTables.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"
#include "session/SafetyCopies.h"
#include "session/profiletext/ProfileTextTransfer.h"
#include "settings/TextKeys.h"

namespace vexlo::session::test {
namespace {

namespace fs = std::filesystem;

constexpr keys::KeyIndex kIndexA = 0x1E;
constexpr keys::KeyIndex kIndexB = 0x30;
constexpr keys::KeyCode kCodeLeftCtrl = 0x01D;
// Applied in the constructor, before FilledAndGuarded attaches, because Attach reads the capacity
// once and multiplies the status byte by 128: a byte of 8 becomes 1024.
constexpr int kMacroUnits = 8;

// What the keyboard holds that a copy brings back.
struct Memory {
    // Indexed by profile number: MemoryOf appends in profile order and ExpectSameMemory relies on
    // that. The macro area is a single block, so it has no index.
    std::vector<std::vector<std::uint8_t>> keymaps;
    std::vector<std::uint8_t> macros;
    std::vector<std::vector<std::uint8_t>> lighting;
    bool operator==(const Memory&) const = default;
};

// Opened in binary so that two readings can be compared byte for byte. A file that cannot be
// opened reads as an empty string, which is why First() is asserted to exist before its text is
// kept.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// Reads the simulator itself and not the device link, so taking a snapshot adds nothing to the
// request log and never passes the write guard.
Memory MemoryOf(const sim::SimKeyboard& keyboard)
{
    Memory m;
    for (int p = 0; p < device::kProfileCount; ++p) {
        m.keymaps.push_back(keyboard.Keymap(p));
        m.lighting.push_back(keyboard.LightingRecord(p));
    }
    m.macros = keyboard.MacroArea();
    return m;
}

// Key maps and macros are compared as raw bytes, lighting by its decoded state. EXPECT rather than
// ASSERT lets one run report every profile that differs.
void ExpectSameMemory(const Memory& now, const Memory& found)
{
    for (int p = 0; p < device::kProfileCount; ++p) {
        EXPECT_EQ(now.keymaps[std::size_t(p)], found.keymaps[std::size_t(p)]) << "key map " << p;
        // The document keeps the lighting's values, and the multicolour switch as on or off:
        // a factory record's 0xFF comes back as the 1 the window writes.
        lighting::LightingState stateNow, stateFound;
        // The span has a fixed extent, so each record must hold at least kLightingRecordSize
        // bytes; building it from data() does not check the vector's size.
        lighting::DecodeLightingRecord(std::span<const std::uint8_t, device::kLightingRecordSize>(
                                           now.lighting[std::size_t(p)].data(), device::kLightingRecordSize),
            stateNow);
        lighting::DecodeLightingRecord(
            std::span<const std::uint8_t, device::kLightingRecordSize>(
                found.lighting[std::size_t(p)].data(), device::kLightingRecordSize),
            stateFound);
        EXPECT_TRUE(stateNow == stateFound) << "lighting " << p;
    }
    EXPECT_EQ(now.macros, found.macros) << "macro area";
}

class SafetyCopiesTest : public SessionTest {
protected:
    // The base constructor has already written a short Lang0409.ini and loaded it. The full file
    // replaces it here, which needs overwrite_existing, and the texts are loaded again before they
    // are handed to the safety copies.
    SafetyCopiesTest()
    {
        fs::copy_file(fs::path(VEXLO_SOURCE_DIR) / "data" / "Lang0409.ini",
            paths.programFolder / "Lang0409.ini", fs::copy_options::overwrite_existing);
        texts = std::make_unique<settings::Texts>(paths.programFolder);
        keyboard->SetMacroCapacityUnits(kMacroUnits);
        safety = SafetyCopies::OfKeyboardDocuments(root / "safety", userData, paths.programFolder, *texts);
    }
    // The link belongs to the base class and outlives `safety`, a member of this class. Without
    // this the link would still point at the destroyed guard while the base destructor takes the
    // session down.
    ~SafetyCopiesTest() override { link.SetWriteGuard(nullptr); }

    // A keyboard that holds assignments, macros and lighting of its own (written before this
    // program's safety copies exist, as another program would have), then the guard.
    ConfigSession& FilledAndGuarded()
    {
        ConfigSession& s = Synced();
        {
            // The image is changed and uploaded under its lock; the block ends the lock before
            // OnProfileSync runs below.
            profiles::ConfigImage& image = s.Context().Image();
            std::lock_guard lock(image.CfgLock);
            image.SetEntry(0, kIndexA, { keys::KIND_KEY, 0, kCodeLeftCtrl, 0, 0 });
            image.SetEntry(1, kIndexB, { keys::KIND_DISABLED, 0, 0, 0, 0 });
            macros::MacroRecord macro;
            macro.id = 1;
            // The first test looks for this name in the kept copy to see that the macros went into
            // it.
            macro.name = u"Hello";
            macro.repeatCount = 2;
            macro.events = { { 25, 0x01E, macros::kActionPress }, { 40, 0x01E, macros::kActionRelease } };
            image.macros = { macro };
            image.SetEntry(0, kIndexB, { keys::KIND_MACRO, 1, 1, 0, 0 });
            EXPECT_EQ(s.Transfer().UploadProfileImage(true), 1);
        }
        const std::array<std::uint8_t, 3> lighting { 3, 2, 1 }; // mode, brightness, speed
        // Put straight into the simulator, one record length past the start, so the session does
        // not know of it until the OnProfileSync that follows.
        keyboard->SetParameters(device::kLightingRecordSize + 0, lighting);
        s.OnProfileSync();
        // Set only now, so the filling above makes no copy. The link's guard also covers writes
        // that bypass the session; the context gives the session's own operations the same object.
        link.SetWriteGuard(safety.get());
        s.Context().SetSafetyCopies(safety.get());
        // WritesSeen must count only what the test does after this point.
        keyboard->ClearRequests();
        return s;
    }

    fs::path KeyboardFolder() { return root / "safety" / SafetyCopies::KeyboardName(link); }
    fs::path First() { return KeyboardFolder() / kFirstCopyName; }

    // Counts since the last ClearRequests. Reads are left out, since they change nothing on the
    // keyboard.
    std::size_t WritesSeen()
    {
        std::size_t n = 0;
        for (const Request& r : Requests())
            n += device::IsWritingCommand(r.command) ? 1 : 0;
        return n;
    }

    // Restores a kept copy through the import path.
    void RestoreCopy(ConfigSession& s, const fs::path& copy)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ProfileTextError error;
        std::optional<ProfileTextContent> content = s.TextTransfer().ReadText(copy, &error);
        ASSERT_TRUE(content) << error.Describe();
        ASSERT_EQ(s.TextTransfer().ImportContent(*content, &error), TextImportResult::Done);
    }

    std::unique_ptr<SafetyCopies> safety;
};

TEST_F(SafetyCopiesTest, FirstWriteOfEachKindKeepsTheKeyboardAsFoundOnce)
{
    struct Kind {
        const char* what;
        std::function<void(ConfigSession&)> write;
    };
    // The last entry ignores the session and writes through the link alone, so its copy can come
    // only from the link's guard. The other two start from session calls.
    const Kind kinds[] = {
        { "window Apply",
            [](ConfigSession& s) {
                s.Transfer().StoreAssignment(0, kIndexA, { keys::KIND_DISABLED, 0, 0, 0, 0 });
                s.Transfer().ApplyChanges();
            } },
        { "lighting change",
            [](ConfigSession& s) {
                s.Lighting().OnSliderPosition(lighting::LightingControlId::BrightnessSlider, 1);
            } },
        { "profile switch", [this](ConfigSession&) { EXPECT_EQ(device::SetCurrentProfile(link, 2), 1); } },
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // One fixture serves all three kinds, so the copy kept for the previous kind has to go or
        // the next write would find a first copy already there.
        fs::remove_all(root / "safety");
        ConfigSession& s = FilledAndGuarded();
        const Memory found = MemoryOf(*keyboard);
        ASSERT_FALSE(fs::exists(First()));

        kind.write(s);
        ASSERT_TRUE(fs::exists(First()));
        EXPECT_GT(WritesSeen(), 0u);
        const std::string kept = ReadAll(First());
        EXPECT_NE(kept.find("\"Hello\""), std::string::npos) << kept.substr(0, 400);

        // Never replaced, also by a later program run that finds the keyboard changed.
        kind.write(s);
        // This second object would supply the text "changed", so a replaced first copy shows up as
        // a difference from `kept`.
        SafetyCopies later(root / "safety", [](device::DeviceLink&) { return std::string("changed"); });
        EXPECT_TRUE(later.AllowWrites(link, true));
        EXPECT_EQ(ReadAll(First()), kept);

        // And it brings the keyboard back byte for byte.
        RestoreCopy(s, First());
        // `found` was taken before either write, so the import has to undo both.
        ExpectSameMemory(MemoryOf(*keyboard), found);
        // Prepares the next round: Session() builds a new session only when the pointer is null,
        // and Attach opens the command device again. The guard is removed first so that it takes
        // no part in the teardown.
        link.SetWriteGuard(nullptr);
        session.reset();
        link.CommandDevice().Close();
    }
}

TEST_F(SafetyCopiesTest, ADatedCopyBeforeEachReplacingOperationTheNewestTenKept)
{
    ConfigSession& s = FilledAndGuarded();
    const fs::path backup = root / "backup.vxl";
    ASSERT_EQ(s.Transfer().Backup(backup), BackupResult::Done);
    // The list also holds the first copy, hence the minus one. An empty list would wrap to a huge
    // unsigned number and fail the comparisons.
    const auto dated = [&] { return safety->List(SafetyCopies::KeyboardName(link)).size() - 1; };

    ASSERT_EQ(s.Transfer().Restore(backup), RestoreResult::Done);
    EXPECT_EQ(dated(), 1u) << "restore";
    RestoreCopy(s, First());
    EXPECT_EQ(dated(), 2u) << "import";
    // Without a scripted Yes the question is answered No and the reset would not go ahead.
    prompts.yesNoAnswers = { true };
    s.Transfer().ResetProfileToDefault();
    EXPECT_EQ(dated(), 3u) << "reset / Defaults";
    s.Profiles().Open();
    s.Profiles().CheckRow(1);
    EXPECT_TRUE(s.Profiles().Apply());
    EXPECT_EQ(dated(), 4u) << "profile manager Apply";

    // Four dated copies exist by now, so nine more make 13. The oldest three must go, leaving ten
    // plus the first copy, 11 entries in all.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(s.Transfer().Restore(backup), RestoreResult::Done);
    const std::vector<SafetyCopy> copies = safety->List(SafetyCopies::KeyboardName(link));
    ASSERT_EQ(copies.size(), 1 + kDatedCopiesKept);
    EXPECT_EQ(copies[0].label, "first");
    EXPECT_EQ(copies[1].label, "1");
    EXPECT_EQ(copies.back().label, "10");
    // Dated names sort by time, so a greater file name is a newer copy.
    EXPECT_GT(copies[1].path.filename(), copies[2].path.filename()) << "newest first";
    EXPECT_EQ(safety->Find(SafetyCopies::KeyboardName(link), "11"), std::nullopt);
}

TEST_F(SafetyCopiesTest, ACopyThatCannotBeWrittenStopsTheWriteWithItsReason)
{
    ConfigSession& s = FilledAndGuarded();
    const Memory found = MemoryOf(*keyboard);
    // The data folder is blocked (as root a read-only mode would not stop the write): a file
    // stands where the keyboard's folder must be made.
    fs::create_directories(root / "safety");
    {
        std::ofstream(KeyboardFolder()) << "in the way";
    }

    s.Transfer().StoreAssignment(0, kIndexA, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    s.Transfer().ApplyChanges();
    s.Lighting().OnSliderPosition(lighting::LightingControlId::BrightnessSlider, 1);
    // The log has been empty since FilledAndGuarded, so zero covers both the Apply and the slider;
    // the memory comparison confirms it from the keyboard's side.
    EXPECT_EQ(WritesSeen(), 0u);
    ExpectSameMemory(MemoryOf(*keyboard), found);
    EXPECT_NE(safety->LastError().find(First().string()), std::string::npos) << safety->LastError();
    EXPECT_NE(safety->LastError().find("Nothing was written"), std::string::npos);

    prompts.yesNoAnswers = { true };
    s.Transfer().ResetProfileToDefault();
    // The Yes above carries the reset past its question, so the last thing shown must be the
    // failure and not the question itself.
    EXPECT_EQ(prompts.shown.back().text, settings::textkey::SAFETY_COPY_FAILED);
    EXPECT_EQ(WritesSeen(), 0u);
    ExpectSameMemory(MemoryOf(*keyboard), found);

    // Turned off, the write goes through and nothing is kept.
    safety->SetEnabled(false);
    // The blocking file still stands, so only the switch can explain a write now. The count was
    // zero before, which ties any write to this call.
    s.Lighting().OnSliderPosition(lighting::LightingControlId::BrightnessSlider, 2);
    EXPECT_GT(WritesSeen(), 0u);
}

} // namespace
} // namespace vexlo::session::test
