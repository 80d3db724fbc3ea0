#include "settings/AtomicFile.h"
#include "settings/FileSizeLimit.h"
#include "settings/IniFile.h"
#include "settings/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

} // namespace
} // namespace vexlo::settings
