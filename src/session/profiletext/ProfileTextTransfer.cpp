// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/profiletext/ProfileTextTransfer.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "lighting/ParamWriter.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileFile.h"
#include "session/ImageTransfer.h"
#include "session/LightingPanel.h"
#include "session/SafetyCopies.h"
#include "session/SessionContext.h"
#include "session/UserModes.h"
#include "session/profiletext/ProfileTextFields.h"
#include "settings/AtomicFile.h"
#include "settings/FileProblems.h"
#include "settings/TextKeys.h"

namespace vexlo::session {

namespace {

// Carries profile documents between the keyboard, the user data folder and text files. An export
// joins the lighting read from the keyboard, the stored key colours and the session's image into
// one document and writes it to the chosen path. An import parses the file, checks its lighting
// modes against the keyboard, restores the image, and then sends the lighting and stores the key
// colours. The methods that open a file dialog or take a path to import show the messages; those
// beneath them only return a result. KeyboardDocumentText builds a document from a link without a
// session.
FileChoice TextFileChoice(FileChoice::Kind kind)
{
    FileChoice choice;
    choice.kind = kind;
    choice.defaultExtension = "json";
    choice.initialName = "*.json";
    // Pairs of label and pattern separated by "|", with "||" closing the list.
    choice.filter = "(*.json)|*.json|(*.*)|*.*||";
    choice.overwritePrompt = kind == FileChoice::Kind::Save;
    return choice;
}

} // namespace

// All records are read into a local array before the first is decoded, so a failed read leaves the
// content as it was.
device::CommandStatus ReadKeyboardLighting(device::DeviceLink& link, ProfileTextContent& content)
{
    std::array<lighting::LightingRecord, device::kProfileCount> records {};
    const device::CommandStatus status = device::ReadLightingRecords(link, records);
    if (status != device::kCommandOk)
        return status;
    for (std::size_t p = 0; p < records.size(); ++p) {
        lighting::LightingState state;
        lighting::DecodeLightingRecord(records[p], state);
        content.lighting[p] = state;
    }
    return status;
}

// The profiles go through a scratch file, because the export writes to a path and the loader reads
// from one. Any failure gives nullopt, without saying which step it was.
std::optional<std::string> KeyboardDocumentText(device::DeviceLink& link,
    const settings::UserDataFolder& data, const std::filesystem::path& programFolder,
    const std::u16string& macroNamePrefix)
{
    std::string scratch = (std::filesystem::temp_directory_path() / "vexlo-keyboard-XXXXXX").string();
    // mkstemp replaces the X's inside `scratch` itself and creates the file, so the string holds
    // the real name from here on. Only the name is needed, so the descriptor is closed at once.
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    ProfileTextContent content;
    std::array<lighting::LightingRecord, device::kProfileCount> records {};
    bool read = profiles::ExportKeyboardProfiles(link, scratch, macroNamePrefix) == 1;
    {
        // This lock ends with the block; it is taken again further down for writing the text.
        std::lock_guard lock(content.image.CfgLock);
        content.image.ReleaseAll();
        // A failed export skips the load but does not return yet, so the scratch file is still
        // removed below.
        read = read && profiles::LoadProfileFile(content.image, scratch) == 1;
    }
    std::error_code ignored;
    // Removed before the next return, whether or not the read worked. A failure to remove it does
    // not spoil the document, so the error is dropped.
    std::filesystem::remove(scratch, ignored);
    if (!read || device::ReadLightingRecords(link, records) != device::kCommandOk)
        return std::nullopt;
    for (std::size_t p = 0; p < records.size(); ++p) {
        lighting::LightingState state;
        lighting::DecodeLightingRecord(records[p], state);
        content.lighting[p] = state;
    }
    ReadUserModeColours(data, content);
    std::lock_guard lock(content.image.CfgLock);
    return WriteProfileText(content, programFolder);
}

// Takes the colours of the mode each profile's file has selected. Every profile gets a set, so a
// document made from this content has key colours for all of them, not only for those in use.
void ReadUserModeColours(const settings::UserDataFolder& data, ProfileTextContent& content)
{
    for (std::size_t p = 0; p < content.keyColours.size(); ++p) {
        const lighting::UserColourFile file = lighting::UserColourFile::ForProfile(data, int(p));
        const lighting::UserColourFile::Mode mode = file.ReadMode(file.ReadModeIndex());
        UserModeColours colours {};
        for (std::size_t button = 0; button < colours.size(); ++button)
            colours[button] = mode.keys[button].colour;
        content.keyColours[p] = colours;
    }
}

// Writes into the mode each profile's file has selected. Profiles without colours in the content
// are skipped, and their files are not touched.
bool WriteUserModeColours(const settings::UserDataFolder& data, const ProfileTextContent& content)
{
    bool written = true;
    for (std::size_t p = 0; p < content.keyColours.size(); ++p) {
        if (!content.keyColours[p])
            continue;
        const lighting::UserColourFile file = lighting::UserColourFile::ForProfile(data, int(p));
        const int modeIndex = file.ReadModeIndex();
        const lighting::UserColourFile::Mode mode = file.ReadMode(modeIndex);
        std::vector<lighting::UserColourFile::KeyWrite> keys;
        // Only buttons with a colour are written. The slot and the mark are passed back as the
        // file had them, so an import changes nothing but the colour.
        for (std::size_t button = 0; button < mode.keys.size(); ++button)
            if (const std::optional<lighting::Colour> colour = (*content.keyColours[p])[button])
                keys.push_back({ mode.keys[button].slot, *colour, mode.keys[button].marked });
        // WriteKeys stands before the && so that it runs even after an earlier failure: one file
        // that cannot be written does not keep the later profiles from being stored.
        written = file.WriteKeys(modeIndex, keys) && written;
    }
    return written;
}

// Encodes the whole record and cuts three ranges out of it, so the bytes sent come from the same
// encoder as a full record and the bytes between the ranges are not sent.
lighting::LightingWrites LightingWritesOf(const lighting::LightingState& state)
{
    namespace Offset = lighting::RecordOffset;
    const lighting::LightingRecord record = lighting::EncodeLightingRecord(state);
    const auto bytes = [&record](std::uint8_t first, std::uint8_t count) {
        return lighting::ParamWrite { first, { record.begin() + first, record.begin() + first + count } };
    };
    // The first range starts at Mode and is Blue + 1 bytes long, which counts on Mode being at
    // offset 0 for it to end at Blue.
    return { bytes(Offset::Mode, Offset::Blue + 1), bytes(Offset::ReportRate, 1),
        bytes(Offset::ColourChoice, 1) };
}

// Keeps references only, so the context and the three helpers must outlive this object.
ProfileTextTransfer::ProfileTextTransfer(
    SessionContext& context, ImageTransfer& transfer, LightingPanel& lighting, UserModes& userModes)
    : context_(context)
    , transfer_(transfer)
    , lighting_(lighting)
    , userModes_(userModes)
{
}

TextExportResult ProfileTextTransfer::ExportText()
{
    const auto path = context_.Prompts().ChooseFile(TextFileChoice(FileChoice::Kind::Save));
    if (!path)
        return TextExportResult::Cancelled;
    std::error_code error;
    // The error code is of use only for WriteFailed; the other failures come from the keyboard and
    // leave it unset.
    const TextExportResult result = ExportText(*path, &error);
    SessionPrompts& prompts = context_.Prompts();
    switch (result) {
    case TextExportResult::WriteFailed:
        prompts.ShowMessage(settings::textkey::FILE_EXPORT_NOT_WRITTEN,
            settings::DescribeFileError(context_.Texts(), *path, error));
        break;
    case TextExportResult::KeyboardBusy:
        prompts.ShowMessage(settings::textkey::MAIN_PROMPT_TEXT_EXPORT_BUSY);
        break;
    case TextExportResult::KeyboardFailed:
        prompts.ShowMessage(settings::textkey::MAIN_PROMPT_TEXT_EXPORT_NO_KEYBOARD);
        break;
    case TextExportResult::Done:
    case TextExportResult::Cancelled:
        break;
    }
    return result;
}

TextImportResult ProfileTextTransfer::ImportText()
{
    const auto path = context_.Prompts().ChooseFile(TextFileChoice(FileChoice::Kind::Open));
    if (!path)
        return TextImportResult::Cancelled;
    return ImportFile(*path);
}

// Gives nullopt when the session keeps no safety copies. Otherwise the copy is looked up under the
// name of the keyboard now on the link.
std::optional<SafetyCopy> ProfileTextTransfer::FirstFoundCopy() const
{
    SafetyCopies* safety = context_.Safety();
    if (!safety)
        return std::nullopt;
    return safety->Find(SafetyCopies::KeyboardName(context_.Link()), kFirstCopyLabel);
}

// Shows a message for a refusal, with the place in the document, and one for an unfinished
// restore. Done, NotKept and CacheNotWritten pass without a message here and are left to the
// returned result.
TextImportResult ProfileTextTransfer::ImportFile(const std::filesystem::path& path)
{
    ProfileTextError error;
    std::optional<ProfileTextContent> content = ReadText(path, &error);
    // When there is no content, ReadText has already filled the error, so a file that cannot be
    // opened is reported in the same way as a refused document.
    const TextImportResult result = content ? ImportContent(*content, &error) : TextImportResult::Refused;
    if (result == TextImportResult::Refused)
        context_.Prompts().ShowMessage(
            settings::textkey::MAIN_PROMPT_TEXT_IMPORT_REFUSED, error.DescribeIn(context_.Texts()));
    else if (result != TextImportResult::Done && result != TextImportResult::NotKept
        && result != TextImportResult::CacheNotWritten)
        context_.Prompts().ShowMessage(settings::textkey::MAIN_PROMPT_RESTORE_PENDING);
    return result;
}

// Asks the keyboard only for the lighting; assignments and macros come from the image the session
// holds. The status, if wanted, is set on failure too, and ExportText tells a busy keyboard from a
// failed one by it.
std::optional<std::string> ProfileTextTransfer::DocumentText(device::CommandStatus* status)
{
    ProfileTextContent content;
    const device::CommandStatus read = ReadKeyboardLighting(context_.Link(), content);
    if (status)
        *status = read;
    if (read != device::kCommandOk)
        return std::nullopt;
    ReadUserModeColours(context_.UserData(), content);
    // Taken only after the keyboard has answered, so the session's image is not locked during that
    // wait.
    std::lock_guard lock(context_.Image().CfgLock);
    content.image = context_.Image();
    return WriteProfileText(content, context_.Paths().programFolder);
}

TextExportResult ProfileTextTransfer::ExportText(const std::filesystem::path& path, std::error_code* error)
{
    device::CommandStatus status = device::kCommandOk;
    const std::optional<std::string> text = DocumentText(&status);
    if (!text)
        return status == device::kCommandBusy ? TextExportResult::KeyboardBusy
                                              : TextExportResult::KeyboardFailed;
    if (!settings::WriteFileAtomically(path, *text, error))
        return TextExportResult::WriteFailed;
    return TextExportResult::Done;
}

// Writes to *error without a test, so it must not be null. It tells a file that cannot be opened
// from one that fails while being read.
std::optional<ProfileTextContent> ProfileTextTransfer::ReadText(
    const std::filesystem::path& path, ProfileTextError* error) const
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = { "", "cannot open '" + path.string() + "'" };
        return std::nullopt;
    }
    const std::optional<std::string> text = ReadProfileTextStream(in);
    if (!text) {
        *error = { "", "cannot read '" + path.string() + "'" };
        return std::nullopt;
    }
    return ReadProfileText(*text, context_.Paths().programFolder, error);
}

// The checks that can refuse the document all come before RestoreImage, so Refused means that no
// image, lighting or colours were written. After the restore, a failed step no longer stops the
// later ones; it only changes the result.
TextImportResult ProfileTextTransfer::ImportContent(
    const ProfileTextContent& content, ProfileTextError* error)
{
    const SessionContext::Batch batch(context_);
    device::DeviceLink& link = context_.Link();
    const bool withLighting = std::any_of(content.lighting.begin(), content.lighting.end(),
        [](const auto& state) { return state.has_value(); });
    if (withLighting) {
        // The status block is asked for only when the document brings lighting, because the mode
        // list in it is needed for nothing else here.
        SessionContext::StatusBlock status {};
        if (device::CmdGetStatus(link, status) != device::kCommandOk)
            return TextImportResult::KeyboardFailed;
        const auto modes
            = std::span(status).subspan(device::kStatusModeListOffset, device::kStatusModeListSize);
        for (std::size_t p = 0; p < content.lighting.size(); ++p) {
            // One unoffered mode refuses the whole document, even if the other profiles are fine.
            // The pointer carries the index from 0, which DescribeIn turns into the profile's
            // name.
            if (content.lighting[p]
                && std::find(modes.begin(), modes.end(), content.lighting[p]->mode) == modes.end()) {
                *error = { "/" + std::string(profiletext::kProfiles) + "/" + std::to_string(p) + "/"
                        + std::string(profiletext::kLighting) + "/" + std::string(profiletext::kMode),
                    "the keyboard does not offer this lighting mode" };
                return TextImportResult::Refused;
            }
        }
    }
    const RestoreResult restored = transfer_.RestoreImage(content.image);
    // NotKept is the one restore result that ends the import here. After the others, even a failed
    // restore, the lighting and colours are still written.
    if (restored == RestoreResult::NotKept)
        return TextImportResult::NotKept;
    bool lightingWritten = true;
    // SendParamWrites stands before the && so that each profile with lighting is sent even when an
    // earlier one failed.
    for (std::size_t p = 0; p < content.lighting.size(); ++p)
        if (content.lighting[p])
            lightingWritten = lighting::SendParamWrites(link, int(p), LightingWritesOf(*content.lighting[p]))
                    == device::kCommandOk
                && lightingWritten;
    // The re-read also brings the status block up to date: whether the keyboard has the user
    // mode, whose key colours are then written to it.
    const bool withColours = std::any_of(content.keyColours.begin(), content.keyColours.end(),
        [](const auto& colours) { return colours.has_value(); });
    if (withLighting || withColours) {
        lighting_.ReadLightingConfiguration(false);
        lighting_.RefreshLightingControls();
    }
    const bool coloursStored = WriteUserModeColours(context_.UserData(), content);
    // Runs after the colours are stored and after the re-read, so OffersUserMode is asked with the
    // status block up to date.
    for (std::size_t p = 0; p < content.keyColours.size(); ++p)
        if (content.keyColours[p])
            userModes_.LoadUserModeOf(int(p), context_.OffersUserMode());
    // A failure with lighting or colours turns an otherwise good restore into KeyboardFailed, and
    // it also hides CacheNotWritten. MacrosTooLong is reported whatever the later steps gave.
    switch (restored) {
    case RestoreResult::Done:
        return lightingWritten && coloursStored ? TextImportResult::Done : TextImportResult::KeyboardFailed;
    case RestoreResult::CacheNotWritten:
        return lightingWritten && coloursStored ? TextImportResult::CacheNotWritten
                                                : TextImportResult::KeyboardFailed;
    case RestoreResult::MacrosTooLong:
        return TextImportResult::MacrosTooLong;
    default:
        return TextImportResult::KeyboardFailed;
    }
}

} // namespace vexlo::session
