// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProfileTestSupport.h"
#include "profiles/ProfileFile.h"
#include "settings/FileSizeLimit.h"

namespace vexlo::profiles {
namespace {

using settings::test::FileSizeLimit;
using testing::ReadBytes;
using testing::SampleMacro;
using testing::TempFolder;
using testing::WriteBytes;

// Makes a folder refuse new files for as long as the object lives: read-only permissions,
// or for the superuser (whom permissions do not stop) the immutable attribute.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::filesystem::path& folder)
        : folder_(folder)
    {
        if (::geteuid() != 0) {
            active_ = ::chmod(folder.c_str(), 0555) == 0;
            return;
        }
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0) {
            int immutable = flags_ | FS_IMMUTABLE_FL;
            active_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
        }
    }
    ~UnwritableFolder()
    {
        if (fd_ >= 0) {
            if (active_)
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
            ::close(fd_);
        } else if (active_) {
            ::chmod(folder_.c_str(), 0755);
        }
    }
    bool active() const { return active_; }

private:
    std::filesystem::path folder_;
    int fd_ = -1;
    int flags_ = 0;
    bool active_ = false;
};

struct Writer {
    const char* name;
    int (*write)(const std::filesystem::path&);
};

int SaveBigConfig(const std::filesystem::path& path)
{
    ConfigImage config;
    config.macros = { SampleMacro(1, 4000), SampleMacro(2, 4000) };
    return SaveProfileFile(config, path);
}

int CreateEmpty(const std::filesystem::path& path)
{
    return CreateEmptyProfile(path);
}

const Writer kWriters[] = { { "SaveProfileFile", SaveBigConfig }, { "CreateEmptyProfile", CreateEmpty } };

std::size_t EntriesIn(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(ProfileSaveFailure, WriteFailingMidwayKeepsThePreviousFile)
{
    for (const Writer& w : kWriters) {
        TempFolder dir;
        const std::vector<uint8_t> previous(3000, 0xA5);
        WriteBytes(dir / "backup.vxl", previous);
        int result = -1;
        {
            FileSizeLimit limit(20000);
            ASSERT_TRUE(limit.active());
            result = w.write(dir / "backup.vxl");
        }
        EXPECT_EQ(result, 0) << w.name;
        EXPECT_EQ(ReadBytes(dir / "backup.vxl"), previous) << w.name;
        EXPECT_EQ(EntriesIn(dir.path()), 1u) << w.name << ": temporary file left behind";
    }
}

TEST(ProfileSaveFailure, UnwritableFolderKeepsThePreviousFile)
{
    for (const Writer& w : kWriters) {
        TempFolder dir;
        const std::vector<uint8_t> previous(3000, 0x5A);
        WriteBytes(dir / "backup.vxl", previous);
        int result = -1;
        {
            UnwritableFolder locked(dir.path());
            if (!locked.active())
                GTEST_SKIP() << "cannot make a folder unwritable here";
            result = w.write(dir / "backup.vxl");
        }
        EXPECT_EQ(result, 0) << w.name;
        EXPECT_EQ(ReadBytes(dir / "backup.vxl"), previous) << w.name;
    }
    TempFolder dir;
    EXPECT_EQ(SaveBigConfig(dir / "no-such-folder" / "x.vxl"), 0);
}

} // namespace
} // namespace vexlo::profiles
