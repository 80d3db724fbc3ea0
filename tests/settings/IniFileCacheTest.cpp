// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/IniFileCache.h"
#include "settings/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vexlo::settings {
namespace {

using test::TempDir;
using test::WriteBytes;

std::string Value(IniFileCache& cache, const std::filesystem::path& file, const char* key = "K")
{
    const auto kept = cache.Get(file);
    if (!kept)
        return "<unreadable>";
    return kept->Find("S", key).value_or("<missing>");
}

// Another program's atomic write: a new file renamed over the old one.
void ReplaceByRename(const std::filesystem::path& file, std::string_view bytes)
{
    const auto temp = file.parent_path() / "other-program.tmp";
    WriteBytes(temp, bytes);
    std::filesystem::rename(temp, file);
}

TEST(IniFileCache, AFileIsParsedOnceAndReadAgainWhenItChangesOnDisk)
{
    TempDir dir;
    const auto file = dir / "store.ini";
    IniFileCache cache(std::chrono::milliseconds(0));
    EXPECT_EQ(cache.Get(file), nullptr);
    WriteBytes(file, "[S]\nK=one\nOther=x\n");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Value(cache, file), "one");
    EXPECT_EQ(Value(cache, file, "other"), "x") << "names without case";
    EXPECT_EQ(cache.Reads(), 1u);

    ReplaceByRename(file, "[S]\nK=two\nOther=x\n"); // same size: the new inode tells
    EXPECT_EQ(Value(cache, file), "two");
    WriteBytes(file, "[S]\nK=three\n"); // in place, another size
    EXPECT_EQ(Value(cache, file), "three");
    EXPECT_EQ(Value(cache, file, "Other"), "<missing>");
    EXPECT_EQ(cache.Reads(), 3u);

    std::filesystem::remove(file);
    EXPECT_EQ(cache.Get(file), nullptr);
    WriteBytes(file, "[S]\nK=back\n");
    EXPECT_EQ(Value(cache, file), "back");
}

TEST(IniFileCache, AFileChangedJustNowIsReadAgainUntilItsTimeStampCanBeTrusted)
{
    TempDir dir;
    const auto file = dir / "store.ini";
    IniFileCache cache(std::chrono::hours(1));
    // Rewritten in place with the same size, possibly within one step of the file clock.
    for (const char* value : { "aaa", "bbb", "ccc" }) {
        WriteBytes(file, std::string("[S]\nK=") + value + "\n");
        EXPECT_EQ(Value(cache, file), value);
    }
}

TEST(IniFileCache, KeptIndexFindsWhatTheDocumentFinds)
{
    const std::string bytes = ("orphan=1\n[Colors]\n  Red = 255  \nred=loses\nQ=\"  q \"\n"
                               "[ Other ]\nRed=other\n[colors]\nLate=late\nRed=loses too\n");
    const IniDocument doc = IniDocument::Parse(bytes);
    const KeptIniFile kept(bytes);
    for (const auto& [section, key] : std::vector<std::pair<const char*, const char*>> { { "COLORS", "red" },
             { "Colors", "Q" }, { "Other", "Red" }, { "colors", "Late" }, { "", "orphan" },
             { "Colors", "Blue" }, { " Colors ", " Red " } }) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_EQ(kept.Find(section, key), doc.Find(section, key));
    }
}

TEST(IniFile, ReadsSeeWritesOfThisProcessAndOfOtherWritersAtOnce)
{
    TempDir dir;
    const auto file = dir / "registry.ini";
    const IniFile store(file);
    EXPECT_EQ(store.GetString("S", "K", "none"), "none");
    ASSERT_TRUE(IniFile(file).WriteString("S", "K", "mine"));
    EXPECT_EQ(store.GetString("S", "K", "none"), "mine");
    ReplaceByRename(file, "[S]\nK=theirs\n");
    EXPECT_EQ(store.GetString("S", "K", "none"), "theirs");
    WriteBytes(file, "[S]\nK=edit\n");
    EXPECT_EQ(store.GetString("S", "K", "none"), "edit");
}

TEST(IniFile, ThreadsReadWhileAnotherWrites)
{
    TempDir dir;
    const auto file = dir / "registry.ini";
    ASSERT_TRUE(IniFile(file).WriteString("S", "K", "0"));
    std::atomic<bool> done { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                const int value = IniFile(file).GetInt("S", "K", -1);
                if (value < 0 || value > 50)
                    ++wrong;
            }
        });
    for (int i = 1; i <= 50; ++i)
        ASSERT_TRUE(IniFile(file).WriteString("S", "K", std::to_string(i)));
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(IniFile(file).GetInt("S", "K", -1), 50);
}

} // namespace
} // namespace vexlo::settings
