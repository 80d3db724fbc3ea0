// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/GnomeExtension.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vexlo::settings {
namespace {

using test::TempDir;
using test::WriteBytes;

// Points XDG_DATA_HOME and XDG_DATA_DIRS at a test folder and puts the old values back.
class DataFolders {
public:
    DataFolders(const std::filesystem::path& home, const std::string& dirs)
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv(kNames[0], home.c_str(), 1);
        ::setenv(kNames[1], dirs.c_str(), 1);
    }
    ~DataFolders()
    {
        for (int i = 0; i < 2; ++i)
            saved_[i] ? ::setenv(kNames[i], saved_[i]->c_str(), 1) : ::unsetenv(kNames[i]);
    }

private:
    static constexpr const char* kNames[] = { "XDG_DATA_HOME", "XDG_DATA_DIRS" };
    std::vector<std::optional<std::string>> saved_;
};

void Install(const std::filesystem::path& dataDir, const std::string& metadata)
{
    const auto folder = dataDir / "gnome-shell/extensions" / kGnomeExtensionUuid;
    std::filesystem::create_directories(folder);
    WriteBytes(folder / "metadata.json", metadata);
}

TEST(GnomeExtension, FoundWhereTheShellLooksWithTheVersionsItDeclares)
{
    TempDir dir;
    const auto home = dir / "home";
    const auto local = dir / "local";
    const auto system = dir / "system";
    const DataFolders folders(home, local.string() + ":" + system.string());
    EXPECT_FALSE(FindGnomeExtension(kGnomeExtensionUuid)) << "nothing installed";

    Install(system, R"({ "uuid": "x", "shell-version": ["43", "44"] })");
    auto found = FindGnomeExtension(kGnomeExtensionUuid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->folder, system / "gnome-shell/extensions" / kGnomeExtensionUuid);
    EXPECT_EQ(found->shellVersions, "43-44");
    EXPECT_FALSE(IsUserGnomeExtension(*found));

    // An earlier folder of XDG_DATA_DIRS, then the user's own, take precedence.
    Install(local, "{\n  \"shell-version\" : [ \"45\",\"46\", \"47\", \"48\", \"49\" ]\n}");
    found = FindGnomeExtension(kGnomeExtensionUuid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->shellVersions, "45-49");
    Install(home, R"({ "shell-version": ["46"] })");
    found = FindGnomeExtension(kGnomeExtensionUuid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->shellVersions, "46");
    EXPECT_TRUE(IsUserGnomeExtension(*found));

    // A metadata file that names no versions is still the installed extension.
    Install(home, "not json");
    found = FindGnomeExtension(kGnomeExtensionUuid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->shellVersions, "");
}

} // namespace
} // namespace vexlo::settings
