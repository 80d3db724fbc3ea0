// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/DeviceLink.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexlo::settings {
class FrameworkStore;
class Texts;
struct UserDataFolder;
} // namespace vexlo::settings

namespace vexlo::session {

// The setting that turns the safety copies off, editable by hand:
//   [...\SAFETY]
//   Copies=1      keep safety copies before writes (0: off)
inline constexpr const char* kSafetySection = "SAFETY";
inline constexpr const char* kSafetyCopiesEntry = "Copies";
bool SafetyCopiesSetting(const settings::FrameworkStore& store);

// How many dated copies are kept per keyboard; older ones are removed.
inline constexpr std::size_t kDatedCopiesKept = 10;
inline constexpr const char* kFirstCopyName = "first.json";
inline constexpr const char* kFirstCopyLabel = "first";

// One kept copy of a keyboard.
struct SafetyCopy {
    std::string label; // "first", or "1" for the newest dated copy, "2", ...
    std::filesystem::path path;
    std::string date; // local time it was kept, "2026-12-18 06:07:12"
};

// Copies of each keyboard as profile text (the document `vexloctl export` writes), kept
// under folder/<keyboard name>/: first.json, the keyboard as this program first found it,
// written before the first write and never replaced; and dated copies made before each
// operation that replaces much of the keyboard at once. As the link's write guard it
// refuses every write to a keyboard whose first state could not be kept. Thread-safe.
class SafetyCopies : public device::WriteGuard {
public:
    // Reads the keyboard as it holds it now and returns its document; nullopt when a read
    // fails. Called with the keyboard held, outside any memory transaction.
    using DocumentReader = std::function<std::optional<std::string>(device::DeviceLink& link)>;

    SafetyCopies(std::filesystem::path folder, DocumentReader reader);

    // Copies in folder made of the keyboard's documents (KeyboardDocumentText), with the
    // user-mode key colours of data and macro names from texts.
    static std::unique_ptr<SafetyCopies> OfKeyboardDocuments(std::filesystem::path folder,
        const settings::UserDataFolder& data, const std::filesystem::path& programFolder,
        const settings::Texts& texts);

    // $XDG_DATA_HOME/vexlo/safety.
    static std::filesystem::path DefaultFolder();
    const std::filesystem::path& Folder() const { return folder_; }

    // Off: nothing is kept and nothing refused.
    void SetEnabled(bool enabled) { enabled_.store(enabled); }
    // Asked once, when a copy is first needed, whether they are on (the setting: reading it
    // may create the settings folder, which commands that only read must not).
    void SetEnabledCheck(std::function<bool()> check) { enabledCheck_ = std::move(check); }
    bool Enabled();

    // See device::WriteGuard. Keeps first.json once per keyboard. Refuses (false) when the
    // keyboard cannot be named or read, or the copy cannot be written; LastError says why.
    bool AllowWrites(device::DeviceLink& link, bool mayRead) override;

    // Before an operation that replaces much of the keyboard: reads it and keeps a dated
    // copy, removing all but the newest kDatedCopiesKept. True when kept (or turned off);
    // false when it could not be, and the operation must then write nothing. Blocks for the
    // reads and the file write; call it with no memory transaction open.
    bool KeepDatedCopy(device::DeviceLink& link);

    // The name of the keyboard attached to link (device::StableKeyboardName); empty when
    // none is attached.
    static std::string KeyboardName(device::DeviceLink& link);
    // The copies kept of a keyboard: first (when kept), then the dated ones, newest first.
    std::vector<SafetyCopy> List(const std::string& keyboard) const;
    // One copy by its label ("first", "1".."10"); nullopt when there is none.
    std::optional<SafetyCopy> Find(const std::string& keyboard, const std::string& label) const;

    // Why the last refusal or failed copy happened ("" when none): a sentence with the path.
    std::string LastError() const;

private:
    bool WriteCopy(const std::filesystem::path& path, const std::string& text);
    void SetError(std::string error);

    const std::filesystem::path folder_;
    const DocumentReader reader_;
    std::atomic<bool> enabled_ { true };
    std::function<bool()> enabledCheck_;
    std::once_flag enabledChecked_;
    std::atomic<std::thread::id> reading_ {}; // the thread whose reads the guard lets through
    mutable std::mutex mutex_;
    std::string keptFor_; // the command interface whose keyboard's first copy is kept
    std::optional<std::string> firstText_; // read, not yet written
    std::string firstTextFor_;
    // Its own lock: LastError is asked from inside exchanges (a failed one's message) while
    // another thread may hold mutex_ and wait for the keyboard.
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

} // namespace vexlo::session
