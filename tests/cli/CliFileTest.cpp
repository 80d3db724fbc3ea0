// SPDX-License-Identifier: GPL-3.0-or-later

#include "CliRunner.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace vexlo::cli::test {
namespace {

// A file system of a few hundred KB mounted on a folder for the test's length, so that a
// write fails with ENOSPC as on a full disk. Mounting needs the privilege of root.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::filesystem::path& folder)
        : folder_(folder)
    {
        std::filesystem::create_directories(folder);
        mounted_ = ::mount("vexlo-test", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Fills what room is left, as another program's file would.
    void Fill() const
    {
        std::ofstream filler(folder_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush())
            ;
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string error_;
};

TEST_F(CliTest, RestoreOnAFullDiskExitsOneNamingTheCache)
{
    const SmallFileSystem disk(root / "data");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.error();
    ASSERT_EQ(Sim({ "reset" }).code, 0); // reads the keyboard into the cache
    const std::filesystem::path cache = root / "data" / "Taviro" / "$Profile0";
    ASSERT_TRUE(std::filesystem::exists(cache));
    const std::filesystem::path backup = root / "other.vxl";
    ASSERT_EQ(Sim({ "assign", "A", "key:C" }).code, 0);
    ASSERT_EQ(Sim({ "backup", backup.string() }).code, 0);
    ASSERT_EQ(Sim({ "assign", "A", "key:D" }).code, 0);
    const std::string cacheBefore = ReadWholeFile(cache);

    disk.Fill();
    // The dated safety copy cannot be kept either: nothing reaches the keyboard.
    const RunResult stopped = Sim({ "restore", backup.string() });
    EXPECT_NE(stopped.code, 0);
    EXPECT_NE(stopped.err.find("could not be kept"), std::string::npos) << stopped.err;
    EXPECT_EQ(Sim({ "keys" }).out, "A               key:D\n");

    // Without safety copies the keyboard takes the file and only the cache is missing.
    const RunResult run = Sim({ "--no-safety-copy", "restore", backup.string() });
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("profile cache was not saved"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no space left on the disk for " + cache.string()), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(cache), cacheBefore);
    // The keyboard holds the file all the same.
    EXPECT_EQ(Sim({ "keys" }).out, "A               key:C\n");
}

// A settings file of random bytes is kept aside before anything is written, and said once.
TEST_F(CliTest, ADamagedSettingsFileIsKeptAsideAndSaid)
{
    const std::filesystem::path store = root / "config" / "Taviro" / "registry.ini";
    std::filesystem::create_directories(store.parent_path());
    const std::string damaged("\x8F\x01\xFE\xC3(\xA0\xFF\x10", 8);
    std::ofstream(store, std::ios::binary) << damaged;

    const RunResult run = Run({ "auto-profile", "add", "class", "2", "firefox" });
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::directory_iterator(store.parent_path()))
        if (e.path().filename().string().rfind("registry.ini.damaged-", 0) == 0)
            kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadWholeFile(kept[0]), damaged);
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find(kept[0].string()), std::string::npos) << run.err;
    EXPECT_NE(ReadWholeFile(store).find("firefox"), std::string::npos);

    // The next run finds a usable file and says nothing.
    const RunResult again = Run({ "auto-profile", "list" });
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(again.err.empty()) << again.err;
}

} // namespace
} // namespace vexlo::cli::test
