// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/AtomicFile.h"
#include "settings/FileSizeLimit.h"
#include "settings/IniFile.h"
#include "settings/TempDir.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vexlo::settings {
namespace {

using test::FileSizeLimit;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

size_t EntriesIn(const std::filesystem::path& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(AtomicFile, ReplacesTheTargetAndKeepsItsPermissions)
{
    TempDir dir;
    const auto file = dir / "data.bin";
    WriteBytes(file, "old");
    ::chmod(file.c_str(), 0640);
    std::error_code ec;
    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("new contents"), &ec)) << ec.message();
    EXPECT_EQ(ReadBytes(file), "new contents");
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFile, FailedWriteLeavesThePreviousFileByteIdentical)
{
    TempDir dir;
    const auto file = dir / "colours.userd";
    const std::string previous = "[Mode0]\n0=1,2,3,1\n";
    WriteBytes(file, previous);
    {
        FileSizeLimit limit(64);
        std::error_code ec;
        EXPECT_FALSE(WriteFileAtomically(file, std::string(4096, 'x'), &ec));
        EXPECT_TRUE(ec);
        EXPECT_FALSE(IniFile(file).WriteString("Mode0", "big", std::string(4096, 'y')));
    }
    EXPECT_EQ(ReadBytes(file), previous);
    EXPECT_EQ(EntriesIn(dir.path()), 1u) << "temporary file left behind";
}

TEST(AtomicFile, UnwritableFolderFailsAndKeepsTheFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    const auto file = dir / "wskb.ini";
    WriteBytes(file, "[KEYCOLOR]\nDengCheck=1\n");
    ::chmod(dir.path().c_str(), 0500);
    EXPECT_FALSE(IniFile(file).WriteString("KEYCOLOR", "DengCheck", "0"));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadBytes(file), "[KEYCOLOR]\nDengCheck=1\n");
}

TEST(AtomicFile, UncommittedFileLeavesNothingBehind)
{
    TempDir dir;
    const auto file = dir / "t.bin";
    {
        AtomicFile out;
        ASSERT_TRUE(out.Open(file));
        ASSERT_TRUE(out.Write(std::string_view("partial")));
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

TEST(AtomicFile, WritesThroughASymbolicLink)
{
    TempDir dir;
    const auto real = dir / "real.ini";
    const auto link = dir / "link.ini";
    WriteBytes(real, "a");
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(WriteFileAtomically(link, std::string_view("b")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "b");
}

std::vector<std::string> TempFilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(kTempFilePrefix, 0) == 0 || e.path().extension() == ".tmp")
            names.push_back(e.path().filename().string());
    return names;
}

void MakeOld(const std::filesystem::path& file)
{
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) - kLeftoverAge - std::chrono::seconds(30));
}

// A real writer, killed with SIGKILL between its first bytes and its commit, leaves its
// temporary file; the next write of the same target removes it once it is old enough, and
// never removes one that is young or whose writer still runs.
TEST(AtomicFile, LeftoversOfKilledWritersGoAtTheNextWrite)
{
    TempDir dir;
    const auto file = dir / "$Profile0";
    WriteBytes(file, "whole");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        AtomicFile out;
        const bool started = out.Open(file) && out.Write(std::string_view("half of it"));
        const char said = started ? '1' : '0';
        (void)!::write(ready[1], &said, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(said, '1');
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::vector<std::string> left = TempFilesIn(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(
        left[0].rfind(std::string(kTempFilePrefix) + "$Profile0." + std::to_string(writer) + ".", 0), 0u)
        << left[0];
    EXPECT_EQ(ReadBytes(file), "whole");

    // A young leftover of the same writer, an old one of an earlier version's naming, an old
    // one of a process that runs (this one), and one of another file.
    const std::string young = std::string(kTempFilePrefix) + "$Profile0." + std::to_string(writer) + ".7.ab";
    const std::string earlier = ".$Profile0." + std::to_string(writer) + ".3.1f2e.tmp";
    const std::string running
        = std::string(kTempFilePrefix) + "$Profile0." + std::to_string(::getpid()) + ".9.cd";
    const std::string other
        = std::string(kTempFilePrefix) + "registry.ini." + std::to_string(writer) + ".1.ef";
    for (const std::string& name : { young, earlier, running, other })
        WriteBytes(dir / name, "x");
    for (const std::string& name : { left[0], earlier, running, other })
        MakeOld(dir / name);

    ASSERT_TRUE(WriteFileAtomically(file, std::string_view("new")));
    EXPECT_EQ(ReadBytes(file), "new");
    std::vector<std::string> now = TempFilesIn(dir.path());
    std::sort(now.begin(), now.end());
    std::vector<std::string> expected { young, running, other };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
}

struct ModeCase {
    const char* name;
    int oldMode; // -1: no file yet
    unsigned usualMode;
    unsigned expected;
};

TEST(AtomicFile, ARewrittenFileGetsItsUsualModeWhenTheOldOneKeptItsOwnerOut)
{
    const mode_t mask = ::umask(022);
    const ModeCase cases[] = {
        { "new settings", -1, kSettingsFileMode, 0600 },
        { "new data", -1, kDataFileMode, 0644 },
        { "write-only settings", 0200, kSettingsFileMode, 0600 },
        { "unreadable data", 0200, kDataFileMode, 0644 },
        { "no access at all", 0000, kSettingsFileMode, 0600 },
        { "read-only data", 0444, kDataFileMode, 0444 },
        { "the user's own choice", 0640, kDataFileMode, 0640 },
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "f.ini";
        if (c.oldMode >= 0) {
            WriteBytes(file, "old");
            ::chmod(file.c_str(), static_cast<mode_t>(c.oldMode));
        }
        ASSERT_TRUE(WriteFileAtomically(file, std::string_view("new"), c.usualMode));
        struct stat st { };
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expected);
    }
    ::umask(mask);
}

} // namespace
} // namespace vexlo::settings
