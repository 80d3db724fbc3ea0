// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/FileProblems.h"
#include "settings/IniFile.h"
#include "settings/SettingsStore.h"
#include "settings/TempDir.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

namespace vexlo::settings {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::filesystem::path kDataFolder = std::filesystem::path(VEXLO_SOURCE_DIR) / "data";

std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> copies;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0)
            copies.push_back(e.path());
    return copies;
}

TEST(FileProblems, EachCauseHasItsOwnSentenceWithThePath)
{
    const Texts texts(kDataFolder);
    const std::filesystem::path file = "/home/user/.config/Taviro/registry.ini";
    const struct {
        int err;
        const char* words; // in the English sentence
    } cases[] = {
        { ENOSPC, "no space left on the disk" },
        { EDQUOT, "no space left on the disk" },
        { EACCES, "not allowed to read or write" },
        { EPERM, "not allowed to read or write" },
        { EROFS, "read-only file system" },
        { EISDIR, "a folder where the file" },
        { ENAMETOOLONG, "too long" },
        { EIO, "could not be read or written" },
    };
    std::set<std::string_view> keys;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.err));
        const std::string sentence = DescribeFileError(texts, file, c.err);
        EXPECT_NE(sentence.find(file.string()), std::string::npos) << sentence;
        EXPECT_NE(sentence.find(c.words), std::string::npos) << sentence;
        EXPECT_EQ(sentence.find('%'), std::string::npos) << sentence;
        keys.insert(FileErrorTextKey(c.err));
    }
    EXPECT_EQ(keys.size(), 6u) << "full, permission, read-only, folder, name, other";
    // Only the generic sentence adds the system's own words.
    EXPECT_NE(DescribeFileError(texts, file, EIO).find(std::strerror(EIO)), std::string::npos);
    EXPECT_EQ(DescribeFileError(texts, file, ENOSPC).find(std::strerror(ENOSPC)), std::string::npos);
}

TEST(FileProblems, IniTextIsWhatAnEditorWritesAndNothingElse)
{
    const struct {
        const char* name;
        std::string bytes;
        bool text;
    } cases[] = {
        { "empty", "", true },
        { "hand-edited, stray lines", "; mine\n[A]\nkey = value \nno equals sign here\n[broken\n\n", true },
        { "UTF-8 with BOM and accents", "\xEF\xBB\xBF[A]\nname=Grüße ✓\r\n", true },
        { "UTF-16LE with BOM", std::string("\xFF\xFE[\0A\0]\0\n\0", 10), true },
        { "a replacement character the user typed", "[A]\nx=\xEF\xBF\xBD\n", true },
        { "random bytes", "\x8F\x01\xFE\xC3(\xA0\xFF\x10", false },
        { "Latin-1 byte",
            "[A]\nname=Gr\xFC\xDF"
            "e\n",
            false },
        { "a NUL byte", std::string("[A]\nx=1\0\n", 9), false },
        { "a cut UTF-8 sequence", "[A]\nx=\xE2\x9C", false },
        { "odd UTF-16 length", std::string("\xFF\xFE[\0A", 5), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniDocument::IsText(c.bytes), c.text) << c.name;
}

TEST(FileProblems, ADamagedFileIsKeptAsideWithItsBytesAndSaid)
{
    const Texts texts(kDataFolder);
    TempDir dir;
    const auto file = dir / "registry.ini";
    constexpr char kBytes[] = "\x8F\x01\xFE\xC3(\xA0\xFF\x10[Software\\Taviro]\n";
    const std::string damaged(kBytes, sizeof kBytes - 1);
    WriteBytes(file, damaged);
    const StoredFileCheck check = KeepDamagedFile(file, IniDocument::IsText);
    ASSERT_EQ(check.state, StoredFileCheck::State::SetAside);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(check.keptAs.parent_path(), dir.path());
    EXPECT_EQ(check.keptAs.filename().string().rfind("registry.ini.damaged-", 0), 0u) << check.keptAs;
    EXPECT_EQ(ReadBytes(check.keptAs), damaged);
    const FileMessage message = DescribeStoredFileProblem(texts, { file, check });
    EXPECT_EQ(message.textKey, textkey::FILE_DAMAGED_SET_ASIDE);
    EXPECT_EQ(message.argument, check.keptAs.string());

    // A second damaged file in the same second gets a name of its own.
    WriteBytes(file, damaged);
    const StoredFileCheck again = KeepDamagedFile(file, IniDocument::IsText);
    ASSERT_EQ(again.state, StoredFileCheck::State::SetAside);
    EXPECT_NE(again.keptAs, check.keptAs);
    EXPECT_EQ(DamagedCopies(file).size(), 2u);

    // Usable and missing files are left alone.
    WriteBytes(file, "[A]\nx=1\n");
    EXPECT_EQ(KeepDamagedFile(file, IniDocument::IsText).state, StoredFileCheck::State::Usable);
    EXPECT_EQ(KeepDamagedFile(dir / "none.ini", IniDocument::IsText).state, StoredFileCheck::State::Missing);
}

TEST(FileProblems, AFolderInPlaceOfTheFileIsUnreadableAndSaidSo)
{
    const Texts texts(kDataFolder);
    TempDir dir;
    const auto file = dir / "registry.ini";
    std::filesystem::create_directory(file);
    const StoredFileCheck check = KeepDamagedFile(file, IniDocument::IsText);
    EXPECT_EQ(check.state, StoredFileCheck::State::Unreadable);
    EXPECT_EQ(check.error.value(), EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(file)) << "never replaced";
    const FileMessage message = DescribeStoredFileProblem(texts, { file, check });
    EXPECT_EQ(message.textKey, textkey::FILE_UNREADABLE_KEPT);
    EXPECT_NE(message.argument.find("a folder where the file " + file.string()), std::string::npos)
        << message.argument;

    // The settings store names the same cause for a write.
    RegistryKey key;
    EXPECT_FALSE(key.OpenOrCreate(file, kProgramKeyPath));
    EXPECT_EQ(key.error().value(), EISDIR);
}

// Runs `check` as a user without the privileges of root when the tests run as root (whom
// permissions do not stop); its result is the number of the first failed step, 0 for none.
int AsUnprivilegedUser(const std::function<int()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 101;
    return WEXITSTATUS(status);
}

TEST(FileProblems, AnUnreadableSettingsFileIsSaidAndNeverReplaced)
{
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const auto file = dir / "registry.ini";
    const std::string stored = "[Software\\Taviro]\ndwLanguageId=dword:00000409\n";
    WriteBytes(file, stored);
    ::chmod(file.c_str(), 0200);
    const int failedStep = AsUnprivilegedUser([&] {
        const StoredFileCheck check = KeepDamagedFile(file, IniDocument::IsText);
        if (check.state != StoredFileCheck::State::Unreadable || check.error.value() != EACCES)
            return 1;
        if (FileErrorTextKey(check.error.value()) != textkey::FILE_ERROR_NO_PERMISSION)
            return 2;
        RegistryKey key;
        if (!key.OpenOrCreate(file, kProgramKeyPath) || key.QueryDword(kLanguageIdValue))
            return 3;
        if (key.SetDword(kLanguageIdValue, 0x407) || key.error().value() != EACCES)
            return 4;
        return 0;
    });
    EXPECT_EQ(failedStep, 0);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(ReadBytes(file), stored);
    EXPECT_TRUE(DamagedCopies(file).empty());
}

// A write to a store of random bytes keeps the bytes aside first; the new store holds the
// value, with the settings' usual mode.
TEST(FileProblems, AWriteOverADamagedStoreKeepsItAsideFirst)
{
    TempDir dir;
    const auto file = dir / "registry.ini";
    const std::string damaged("\x8F\x01\xFE\xC3(\xA0\xFF\x10", 8);
    WriteBytes(file, damaged);
    ::chmod(file.c_str(), 0200);
    RegistryKey key;
    ASSERT_TRUE(key.OpenOrCreate(file, kProgramKeyPath));
    ASSERT_TRUE(key.SetDword(kLanguageIdValue, 0x407)) << key.error().message();
    EXPECT_EQ(key.QueryDword(kLanguageIdValue), 0x407u);
    const std::vector<std::filesystem::path> copies = DamagedCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    ::chmod(copies[0].c_str(), 0600);
    EXPECT_EQ(ReadBytes(copies[0]), damaged);
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
} // namespace vexlo::settings
