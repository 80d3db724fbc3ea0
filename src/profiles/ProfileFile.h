// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "profiles/ConfigImage.h"

// Profile files ("*.vxl" backups, new empty profiles and the cache file that mirrors the
// keyboard): 32832-byte image block, the macro records, then the text pool. Every writer
// writes a temporary file in the target's folder and renames it over the target only when
// all bytes are on disk, so a failed save leaves the previous file as it was. The operations
// on a ConfigImage also take its (re-entrant) CfgLock themselves; a caller that reloads the
// image holds it around the whole release-and-load sequence.
namespace vexlo::profiles {

// Results of ValidateProfileFile besides 1 (valid) and 0 (missing, too small or invalid).
inline constexpr int kValidateCannotOpen = -2;
inline constexpr int kValidateOutOfMemory = -3;

// Writes an empty profile (no macros, no texts, table 0 with its G-key presets) to target.
// Returns 1, or 0 when the file cannot be written (the previous file is kept).
int CreateEmptyProfile(const std::filesystem::path& target);
// Gives config an empty image block. The caller holds CfgLock and has released the previous
// image, macros and texts. Returns 1, 0 when memory runs out.
int CreateEmptyProfile(ConfigImage& config);

// Writes config to path. Rebuilds the header in config.image (n = macroCount, S =
// keyPathBytes) and sets the value field of every text-carrying entry whose slot holds a
// text to its pool offset. Returns 1, or 0 when the file cannot be written completely
// (previous file kept) or config has no image block. The caller holds CfgLock. `error`
// (optional) receives the cause of a failed write (ENOMEM when memory ran out).
int SaveProfileFile(ConfigImage& config, const std::filesystem::path& path, std::error_code* error = nullptr);

// SaveProfileFile on cachePath, only when that file already exists; 0 (ENOENT) when it does
// not.
int SaveProfileCache(
    ConfigImage& config, const std::filesystem::path& cachePath, std::error_code* error = nullptr);

// Reads a profile file into config, replacing its image block, macros and texts once the
// file is open (callers release the image first). Returns 1 when the image block, every
// declared macro and the whole pool were read and every text stored; 0 when the file is
// missing or unreadable, shorter than its sections, or memory runs out. On 0 the image stays
// usable: an empty profile when not even the image block could be read, else the records
// read whole and the texts found so far. Texts never come from outside the pool: an offset
// beyond it gives an empty text, a text without terminator ends at the pool's end, and a
// text is cut after 260 characters (a program path). Does not validate; a restore validates
// first.
int LoadProfileFile(ConfigImage& config, const std::filesystem::path& path);

// Shows a message to the user: the text of a language key, a format whose one "%s" the
// argument fills. The window implements it with an OK box.
using FormatErrorMessage
    = std::function<void(std::string_view textKey, const std::filesystem::path& argument)>;

// Checks a file before a restore. Returns 1 valid; 0 missing, smaller than 32832 bytes, not
// below 4 GiB, or a bad header; kValidateCannotOpen; kValidateOutOfMemory. Only a bad header
// shows a message: "PROFILE_FORMAT_ERROR" with the file's path. Reads the whole file. Takes
// no lock.
int ValidateProfileFile(const std::filesystem::path& path, const FormatErrorMessage& showMessage = {});

} // namespace vexlo::profiles
