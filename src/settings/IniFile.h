// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vexlo::settings {

class KeptIniFile;

// How the text of an INI file was stored; a rewrite keeps it.
enum class TextEncoding { Utf8, Utf8Bom, Utf16LeBom };

// One INI file in memory, line by line, so that a change keeps every other line as it was.
// Section and key names compare case-insensitively (ASCII); the first match wins, also
// across repeated sections. Names and values are trimmed of spaces and tabs, and a value
// in matching single or double quotes loses them. Lines starting with ';' are comments.
class IniDocument {
public:
    // Decodes UTF-8 (with or without BOM) or UTF-16LE with BOM. Never fails: bytes that are
    // not valid text become U+FFFD.
    static IniDocument Parse(std::string_view bytes);
    // Whether bytes are text Parse reads without loss: valid UTF-8 (with or without BOM) or
    // UTF-16LE with BOM, without NUL characters. Anything else is not an INI file this
    // program wrote or a person edited in a text editor (random bytes, a binary file), and
    // writing it back would turn the bytes into U+FFFD. Lines Parse does not understand
    // (no '=', stray text) are still text: a hand-edited file is never refused for them.
    static bool IsText(std::string_view bytes);
    // The file's bytes in the encoding and line-ending style it was read with.
    std::string Serialize() const;

    // The value of the first key of that name in the first section of that name that has
    // it, uncut; nullopt when the section or the key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Sets a key: replaces the first match's line, or adds the key at the end of the first
    // matching section, or adds the section at the end of the file. A value with blanks at
    // its ends or in matching quotes is written in double quotes, so Find gives it back as is. Returns false
    // (and changes nothing) when a name or the value holds a line break, the key is empty or holds '=', or
    // the section name holds ']'.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in every section of that name; false when there was none.
    bool Remove(std::string_view section, std::string_view key);

    // Calls visit(section, key, value) for every key line in file order, with the names and
    // the value as Find reads them.
    void ForEachValue(
        const std::function<void(std::string_view section, std::string_view key, std::string_view value)>&
            visit) const;

    std::vector<std::string> SectionNames() const;
    // Key names of the first section of that name, in file order (first occurrence only).
    std::vector<std::string> KeyNames(std::string_view section) const;

    TextEncoding encoding() const { return encoding_; }

private:
    std::vector<std::string> lines_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::string eol_ = "\n";
};

// One INI file on disk, read in the manner of the system profile-string functions: a missing
// file or key gives the default, an empty value gives "", and a value is cut to
// bufferChars - 1 characters (code points; a UTF-8 sequence is never split). Reads go through
// IniFileCache::Shared(): the file is parsed once and read again when it changes on disk.
class IniFile {
public:
    // usualMode: the permissions a new file (or one whose mode keeps its owner out) is
    // written with; kDataFileMode or kSettingsFileMode.
    explicit IniFile(std::filesystem::path file, unsigned usualMode = 0644)
        : file_(std::move(file))
        , usualMode_(usualMode)
    {
    }
    // A file that does not change while the program runs (a skin file): read and parsed here,
    // once; every later read uses what was read (a missing file stays missing). Writes go to
    // the file and to what is kept. Copies share what was read.
    static IniFile ReadOnce(std::filesystem::path file);

    const std::filesystem::path& path() const { return file_; }

    // Value of section/key, or `defaultValue` (trailing blanks removed) when the file,
    // section or key is missing; both cut to bufferChars - 1 characters. Never blocks long:
    // at most one read of the file.
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
        size_t bufferChars = 260) const;
    // Leading decimal integer of the value (optional sign, leading blanks skipped); 0 when the
    // value does not start with a number; `defaultValue` when the key is missing.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // Writes one key, keeping the rest of the file, creating the file, section or key when
    // missing (the folder must exist). The file is replaced atomically: on any failure it
    // keeps its previous contents. Returns false on failure or on names IniDocument::Set
    // refuses.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) const;
    // Reads the file (an empty document when it is missing), lets `change` edit it, and
    // writes the result back in one atomic replacement. Returns false, writing nothing, when
    // the file exists but cannot be read or `change` returns false; false also when the
    // write fails, the file then keeping its previous contents. A file that is not text
    // (IniDocument::IsText) is first kept aside as "<name>.damaged-<date>" and the change
    // made on an empty document. error() gives the cause of the last failed write or read.
    bool Update(const std::function<bool(IniDocument&)>& change) const;
    const std::error_code& error() const { return error_; }

    // The whole file parsed; an empty document when it cannot be read.
    IniDocument Load() const;
    bool Exists() const;
    // The value of section/key, uncut; nullopt when the file, section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

private:
    std::filesystem::path file_;
    unsigned usualMode_ = 0644;
    mutable std::error_code error_;
    struct ReadOnceCopy {
        std::shared_ptr<const KeptIniFile> file; // null: the file could not be read
    };
    mutable std::shared_ptr<const ReadOnceCopy> readOnce_; // set for a file read once
};

// Cuts UTF-8 text to at most maxChars code points.
std::string CutToChars(std::string_view text, size_t maxChars);

// Whether two texts are equal when ASCII letters are compared without case, as section and
// key names are; other bytes compare exactly.
bool EqualNoCase(std::string_view a, std::string_view b);

// The decimal number at the start of a text, with an optional sign and its magnitude capped
// at `cap`; 0 when the text does not start with a digit (blanks included).
long long LeadingDecimal(std::string_view text, long long cap);

} // namespace vexlo::settings
