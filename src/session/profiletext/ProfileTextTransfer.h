// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "device/CommandStatus.h"
#include "lighting/LightingEdits.h"
#include "session/SafetyCopies.h"
#include "session/profiletext/ProfileText.h"
#include "settings/UserDataFolder.h"

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::session {

class ImageTransfer;
class LightingPanel;
class SessionContext;
class UserModes;

enum class TextExportResult {
    Done,
    Cancelled, // the file dialog was cancelled
    WriteFailed, // the file could not be written (nothing written)
    KeyboardBusy, // another program held the keyboard: its lighting was not read, nothing written
    KeyboardFailed, // the keyboard's lighting could not be read (no keyboard, no reply): nothing written
};
enum class TextImportResult {
    Done,
    Cancelled, // the file dialog was cancelled
    Refused, // unreadable or not a valid document: nothing written
    MacrosTooLong, // the image is the document's, its macros do not fit (restore pending)
    KeyboardFailed, // the image is the document's, a write failed (restore pending)
    NotKept, // no safety copy of the keyboard could be kept: nothing changed
    CacheNotWritten, // the keyboard holds the document, the cache file was not written (said)
};

// The lighting of the three profiles as the keyboard holds it now, into content.lighting;
// left empty when it cannot be read. Returns the read's status (kCommandOk, kCommandBusy,
// ...). Blocks for the reads.
device::CommandStatus ReadKeyboardLighting(device::DeviceLink& link, ProfileTextContent& content);

// The whole keyboard as it holds it now, as a document (what `vexloctl export` writes): its
// key maps and macros, the lighting of its three profiles and, as the keyboard cannot tell
// them, the user modes' key colours from the colour files in data. nullopt when a read
// fails. Blocks for the transfers; takes no CfgLock of a session.
std::optional<std::string> KeyboardDocumentText(device::DeviceLink& link,
    const settings::UserDataFolder& data, const std::filesystem::path& programFolder,
    const std::u16string& macroNamePrefix);

// The key colours of each profile's chosen user mode, from the user colour files in data,
// into content.keyColours.
void ReadUserModeColours(const settings::UserDataFolder& data, ProfileTextContent& content);
// Stores the colours content gives into each profile's chosen user mode in its colour file.
// Returns false when a file cannot be written.
bool WriteUserModeColours(const settings::UserDataFolder& data, const ProfileTextContent& content);

// The writes that give a profile's record the state's mode, brightness, speed, direction,
// colour, multicolour, report rate and four-colour choice (bytes 0-7, 15, 17).
lighting::LightingWrites LightingWritesOf(const lighting::LightingState& state);

// The window's "Export as text..." and "Import text...": profiles kept as JSON beside
// backup and restore. An import is checked whole before anything is written and then goes
// through the restore's upload. Blocks for the file and keyboard transfers.
class ProfileTextTransfer {
public:
    ProfileTextTransfer(
        SessionContext& context, ImageTransfer& transfer, LightingPanel& lighting, UserModes& userModes);

    // With a file dialog; a failed write, a failed read of the keyboard or a refused
    // document is said in a message box.
    TextExportResult ExportText();
    TextImportResult ImportText();

    // Reads, checks and imports a document file (ImportContent); a refused document or a
    // failed write is said in a message box. The window's "Restore the keyboard as first
    // found..." restores FirstFoundCopy this way.
    TextImportResult ImportFile(const std::filesystem::path& path);
    // The copy of the attached keyboard as this program first found it; nullopt when none is
    // kept (or the session keeps no safety copies).
    std::optional<SafetyCopy> FirstFoundCopy() const;

    // The document of the image, the keyboard's lighting (read now) and the user modes' key
    // colours; nullopt when the lighting could not be read (`status` (optional): why).
    std::optional<std::string> DocumentText(device::CommandStatus* status = nullptr);
    // Writes the document; nothing when the keyboard's lighting cannot be read, so that a
    // file without it never passes for a whole export. `error` (optional): a write's cause.
    TextExportResult ExportText(const std::filesystem::path& path, std::error_code* error = nullptr);
    // Reads the file (at most kMaxProfileTextBytes) and checks it. nullopt with *error set
    // when it cannot be read or is no valid document.
    std::optional<ProfileTextContent> ReadText(
        const std::filesystem::path& path, ProfileTextError* error) const;
    // Checks the lighting modes against the keyboard's list (refused: *error set, nothing
    // written), then restores the image (RestoreImage), writes each profile's lighting, and
    // stores the user-mode key colours (written to the keyboard when it has the user mode).
    TextImportResult ImportContent(const ProfileTextContent& content, ProfileTextError* error);

private:
    SessionContext& context_;
    ImageTransfer& transfer_;
    LightingPanel& lighting_;
    UserModes& userModes_;
};

} // namespace vexlo::session
