// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Texts.h"

#include "settings/IniFile.h"
#include "settings/Language.h"

namespace vexlo::settings {

// Turns a key and a language index into text. The public getters choose a section and end in
// Lookup, which reads the file for that index and, if needed, the one for index 0. Getters without
// an index take it from LanguageIndex first, and a numeric mode becomes a decimal key, so 12 is
// looked up as "12".
Texts::Texts(std::filesystem::path programFolder, std::function<int()> languageIndex)
    : programFolder_(std::move(programFolder))
    , languageIndex_(std::move(languageIndex))
{
}

std::filesystem::path Texts::LanguageFile(int index) const
{
    return LanguageFilePath(programFolder_, index);
}

int Texts::LanguageIndex() const
{
    // Calling an empty std::function would throw, hence the test.
    return languageIndex_ ? languageIndex_() : 0;
}

std::string Texts::Lookup(const char* section, std::string_view key, int index) const
{
    std::string text = IniFile(LanguageFile(index)).GetString(section, key, kMissingText, kTextBufferChars);
    // An empty value differs from kMissingText, so it is returned without a fallback. Comparing
    // paths avoids rereading the same file when the index already leads to the index 0 file.
    if (text == kMissingText && LanguageFile(index) != LanguageFile(0))
        text = IniFile(LanguageFile(0)).GetString(section, key, kMissingText, kTextBufferChars);
    return text;
}

bool Texts::HasLanguageFile(int index) const
{
    std::error_code error;
    // The range check runs first, so an unsupported index gives false whatever path it maps to.
    return index >= 0 && index < kSupportedLanguageCount
        && std::filesystem::is_regular_file(LanguageFile(index), error);
}

std::string Texts::GetText(std::string_view key, int index) const
{
    return Lookup(kTextSection, key, index);
}

std::string Texts::GetLightText(std::string_view key, int index) const
{
    return Lookup(kLightSection, key, index);
}

std::string Texts::GetModeText(std::string_view key, int index) const
{
    return Lookup(kModeSection, key, index);
}

std::string Texts::GetModeText(int mode, int index) const
{
    return GetModeText(std::to_string(mode), index);
}

std::string Texts::GetText(std::string_view key) const
{
    return GetText(key, LanguageIndex());
}

std::string Texts::GetLightText(std::string_view key) const
{
    return GetLightText(key, LanguageIndex());
}

std::string Texts::GetModeText(int mode) const
{
    return GetModeText(mode, LanguageIndex());
}

} // namespace vexlo::settings
