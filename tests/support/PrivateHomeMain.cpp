// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Gives the test process a home, configuration, data and runtime folder of its own, so
// no test reads or changes the developer's settings and parallel test processes never
// share a settings file, a profile cache or a single-instance socket.
class PrivateHome {
public:
    PrivateHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-test-home-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            root_ = made;
        if (root_.empty())
            return;
        const std::pair<const char*, const char*> folders[] = {
            { "HOME", "home" },
            { "XDG_CONFIG_HOME", "home/.config" },
            { "XDG_DATA_HOME", "home/.local/share" },
            { "XDG_CACHE_HOME", "home/.cache" },
            { "XDG_RUNTIME_DIR", "run" },
        };
        for (const auto& [name, relative] : folders) {
            const std::filesystem::path folder = root_ / relative;
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
            ::setenv(name, folder.c_str(), 1);
        }
    }

    ~PrivateHome()
    {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }

    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::filesystem::path root_;
};

} // namespace

int main(int argc, char** argv)
{
    // Before any test object exists, so every reader of these variables sees the private
    // folders; removed again when the tests are done (also after --gtest_list_tests).
    PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
