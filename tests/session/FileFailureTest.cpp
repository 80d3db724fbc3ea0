// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "profiles/ProfileFile.h"
#include "session/StoredFiles.h"
#include "session/profiletext/ProfileTextTransfer.h"
#include "settings/FileSizeLimit.h"
#include "settings/TextKeys.h"

#include <sys/stat.h>

namespace vexlo::session::test {
namespace {

constexpr keys::KeyIndex kEscIndex = 0x01;

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// The messages about the cache file: their arguments (the sentence with the cause).
std::vector<std::string> CacheMessages(const ScriptedPrompts& prompts)
{
    std::vector<std::string> arguments;
    for (const auto& shown : prompts.shown)
        if (shown.kind == "message" && shown.text == settings::textkey::FILE_CACHE_NOT_WRITTEN)
            arguments.push_back(shown.argument);
    return arguments;
}

// With the program's own language file, so that the messages carry their sentences.
class FileFailureTest : public SessionTest {
protected:
    FileFailureTest()
    {
        std::filesystem::copy_file(std::filesystem::path(VEXLO_SOURCE_DIR) / "data" / "Lang0409.ini",
            paths.programFolder / "Lang0409.ini", std::filesystem::copy_options::overwrite_existing);
    }
};

// Writes past this size fail as on a full disk; the cache file (32 KB and more) does not fit.
constexpr rlim_t kRoomForSmallFilesOnly = 16 * 1024;

TEST_F(FileFailureTest, ARestoreWhoseCacheCannotBeWrittenSaysSoWhileTheKeyboardHoldsTheFile)
{
    ConfigSession& s = Synced();
    const std::filesystem::path cache = s.Context().ProfileCachePath();
    ASSERT_TRUE(std::filesystem::exists(cache));
    const std::string cacheBefore = Bytes(cache);
    const std::filesystem::path file = root / "other.vxl";
    {
        profiles::ConfigImage image;
        image.SetEntry(0, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        ASSERT_EQ(profiles::SaveProfileFile(image, file), 1);
    }
    {
        settings::test::FileSizeLimit limit(kRoomForSmallFilesOnly);
        ASSERT_TRUE(limit.active());
        EXPECT_EQ(s.Transfer().Restore(file), RestoreResult::CacheNotWritten);
    }
    // The keyboard's part is done and not left pending; the file part is said, with its path.
    EXPECT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap());
    EXPECT_FALSE(s.Context().PendingChanges());
    const std::vector<std::string> said = CacheMessages(prompts);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(cache.string()), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("could not be read or written (File too large)"), std::string::npos) << said[0];
    EXPECT_EQ(Bytes(cache), cacheBefore);

    // With room again, a restore keeps the cache in step and says nothing.
    prompts.shown.clear();
    EXPECT_EQ(s.Transfer().Restore(file), RestoreResult::Done);
    EXPECT_TRUE(CacheMessages(prompts).empty());
    EXPECT_NE(Bytes(cache), cacheBefore);
}

TEST_F(FileFailureTest, ApplyAndAStartWithoutRoomForTheCacheSaySo)
{
    Attach();
    {
        settings::test::FileSizeLimit limit(kRoomForSmallFilesOnly);
        Session().OnProfileSync();
    }
    const std::filesystem::path cache = Session().Context().ProfileCachePath();
    std::vector<std::string> said = CacheMessages(prompts);
    ASSERT_EQ(said.size(), 1u) << "a start that cannot write the cache says so";
    EXPECT_NE(said[0].find(cache.string()), std::string::npos) << said[0];

    Session().OnProfileSync();
    prompts.shown.clear();
    Session().Transfer().StoreAssignment(0, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    {
        settings::test::FileSizeLimit limit(kRoomForSmallFilesOnly);
        Session().Transfer().ApplyChanges();
    }
    said = CacheMessages(prompts);
    ASSERT_EQ(said.size(), 1u) << "Apply says its cache write failed";
    EXPECT_TRUE(Session().Context().PendingChanges()) << "and stays to be done";
}

TEST_F(FileFailureTest, ExportAsTextWritesNothingWhenTheKeyboardCannotBeRead)
{
    ConfigSession& s = Synced();
    const std::filesystem::path file = root / "profiles.json";
    EXPECT_EQ(s.TextTransfer().ExportText(file), TextExportResult::Done);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);

    keyboard->Unplug();
    prompts.fileAnswers.push_back(file);
    EXPECT_EQ(s.TextTransfer().ExportText(), TextExportResult::KeyboardFailed);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a document without the lighting passed for a whole one";
    ASSERT_FALSE(prompts.Messages().empty());
    EXPECT_EQ(prompts.Messages().back(), settings::textkey::MAIN_PROMPT_TEXT_EXPORT_NO_KEYBOARD);
}

// The files the program keeps, damaged, are kept aside before the session writes anything;
// the new cache then comes from the keyboard with the data files' usual mode.
TEST_F(FileFailureTest, DamagedStoredFilesAreKeptAsideAndWrittenAnew)
{
    Synced();
    const std::filesystem::path cache = Session().Context().ProfileCachePath();
    const std::filesystem::path storeFile = root / "registry.ini";
    const std::string randomBytes("\x8F\x01\xFE\xC3(\xA0\xFF\x10\x00\x7F", 10);
    WriteFile(cache, randomBytes + std::string(40000, '\x01'));
    ::chmod(cache.c_str(), 0200);
    WriteFile(storeFile, randomBytes);
    WriteFile(userData.ColourFile(1), "[PRESENTMODE]\nmode=0\n; the user's own note\nstray line\n");

    const std::vector<settings::StoredFileProblem> problems = KeepDamagedStoredFiles(storeFile, userData);
    ASSERT_EQ(problems.size(), 2u);
    for (const settings::StoredFileProblem& problem : problems) {
        SCOPED_TRACE(problem.file.string());
        EXPECT_EQ(problem.check.state, settings::StoredFileCheck::State::SetAside);
        EXPECT_FALSE(std::filesystem::exists(problem.file));
        ::chmod(problem.check.keptAs.c_str(), 0600);
        EXPECT_EQ(Bytes(problem.check.keptAs).substr(0, randomBytes.size()), randomBytes);
        const settings::FileMessage message = settings::DescribeStoredFileProblem(*texts, problem);
        EXPECT_EQ(message.argument, problem.check.keptAs.string());
    }
    EXPECT_TRUE(std::filesystem::exists(userData.ColourFile(1))) << "a hand-edited file is no damaged one";

    Session().OnProfileSync();
    struct stat st { };
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(profiles::ValidateProfileFile(cache), 1);
}

} // namespace
} // namespace vexlo::session::test
