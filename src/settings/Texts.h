// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vexlo::settings {

inline constexpr const char* kTextSection = "TEXT";
inline constexpr const char* kLightSection = "LIGHT";
inline constexpr const char* kModeSection = "MODE";
// What a lookup gives when the language file or the key is missing.
inline constexpr const char* kMissingText = "#Error";
// Lookups read with a buffer of this many characters: values are cut to 259.
inline constexpr size_t kTextBufferChars = 260;

// Text lookup in the language files of one program folder. Every lookup reads the file anew
// (nothing is cached), so a changed file shows at the next lookup. Thread-safe: no state
// changes after construction.
class Texts {
public:
    // `languageIndex` is asked on every lookup without an index; absent, index 0 is used.
    explicit Texts(std::filesystem::path programFolder, std::function<int()> languageIndex = {});

    // The value of key in section "TEXT", "LIGHT" or "MODE" of the language file of `index`,
    // else (file or key missing) of the English file: "#Error" when that misses it too, ""
    // for an empty value, at most 259 characters.
    std::string GetText(std::string_view key, int index) const;
    std::string GetLightText(std::string_view key, int index) const;
    std::string GetModeText(std::string_view key, int index) const;
    // The mode's name by number (key in decimal).
    std::string GetModeText(int mode, int index) const;

    // The same with the current language index.
    std::string GetText(std::string_view key) const;
    std::string GetLightText(std::string_view key) const;
    std::string GetModeText(int mode) const;

    int LanguageIndex() const;
    std::filesystem::path LanguageFile(int index) const;
    // Whether the language file of the supported language at `index` is installed.
    bool HasLanguageFile(int index) const;
    const std::filesystem::path& programFolder() const { return programFolder_; }

private:
    std::string Lookup(const char* section, std::string_view key, int index) const;

    std::filesystem::path programFolder_;
    std::function<int()> languageIndex_;
};

} // namespace vexlo::settings
