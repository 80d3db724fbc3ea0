// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON importer of profiles kept as text. An input is used one of three ways, chosen by
// its first byte: as a document; as edits (member, new value) of a valid seed document, so
// that the checks behind the syntax are reached; or as a profile file. A document that
// reads must write and read back to the same document; a refused one must say why; a
// profile file that validates, saves to its own bytes and whose document reads must come
// back from that document byte for byte.
#include "../WorkFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "profiles/ProfileFile.h"
#include "session/profiletext/ProfileText.h"
#include "session/profiletext/ProfileTextNames.h"

namespace {

namespace fs = std::filesystem;
using namespace vexlo;
using Json = nlohmann::json;

constexpr std::size_t kEditBytes = 6;
constexpr std::size_t kMaxEdits = 16;

const session::ProfileTextNames& Names()
{
    static const session::ProfileTextNames names(VEXLO_DATA_DIR);
    return names;
}

const fs::path& Folder()
{
    static const vexlo::fuzz::WorkFolder folder("vexlo-text-fuzz");
    return folder.Path();
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

std::string Write(session::ProfileTextContent& content)
{
    std::lock_guard lock(content.image.CfgLock);
    return session::WriteProfileText(content, Names());
}

// A document with a little of everything, flattened to pointer -> value.
const Json& Seed()
{
    static const Json seed = [] {
        session::ProfileTextContent content;
        {
            std::lock_guard lock(content.image.CfgLock);
            content.image.SetEntry(0, 0x1E, { keys::KIND_KEY, 0, 0x01D, 0, 0 });
            content.image.SetEntry(1, 0x30, { keys::KIND_MACRO, 2, 1, 0, 0 });
            content.image.SetEntry(2, 0x3B, { keys::KIND_PROGRAM, 0, 0, 0, 0 });
            content.image.SetKeyPath(profiles::GlobalEntryNumber(2, 0x3B), u"/bin/true");
            macros::MacroRecord macro;
            macro.id = 1;
            macro.name = u"m";
            macro.events = { { 10, 0x01E, macros::kActionPress }, { 20, 0x01E, macros::kActionRelease } };
            content.image.macros = { macro };
        }
        lighting::LightingState state;
        state.mode = 1;
        content.lighting = { state, state, state };
        return Json::parse(Write(content)).flatten();
    }();
    return seed;
}

// Each edit: a member of the seed (byte 0), a kind of new value (byte 1) and its bytes.
std::string EditedSeed(std::span<const std::uint8_t> bytes)
{
    Json flat = Seed();
    for (std::size_t at = 0; at + kEditBytes <= bytes.size() && at < kMaxEdits * kEditBytes;
         at += kEditBytes) {
        const std::span<const std::uint8_t> edit = bytes.subspan(at, kEditBytes);
        auto member = flat.begin();
        std::advance(member, edit[0] % flat.size());
        const std::int32_t number = std::int32_t(edit[2] | edit[3] << 8 | edit[4] << 16 | edit[5] << 24);
        switch (edit[1] % 5) {
        case 0:
            *member = number;
            break;
        case 1:
            *member = std::string(reinterpret_cast<const char*>(edit.data() + 2), 4);
            break;
        case 2:
            *member = (number & 1) != 0;
            break;
        case 3:
            *member = edit[2] % 8;
            break;
        default:
            flat.erase(member);
            break;
        }
        if (flat.empty())
            break;
    }
    // Bytes that are not UTF-8 become U+FFFD, as a text editor would save them.
    constexpr auto kReplace = Json::error_handler_t::replace;
    try {
        return flat.unflatten().dump(-1, ' ', false, kReplace);
    } catch (const Json::exception&) {
        return flat.dump(-1, ' ', false, kReplace); // a flat document the reader refuses
    }
}

void CheckDocument(std::string_view text)
{
    session::ProfileTextError error;
    std::optional<session::ProfileTextContent> content = session::ReadProfileText(text, Names(), &error);
    if (!content) {
        if (error.reason.empty())
            std::abort(); // a refusal says why
        return;
    }
    const std::string written = Write(*content);
    std::optional<session::ProfileTextContent> again = session::ReadProfileText(written, Names(), &error);
    if (!again || Write(*again) != written)
        std::abort();
}

void CheckProfileFile(std::span<const std::uint8_t> bytes)
{
    const fs::path file = Folder() / "input.vxl";
    const fs::path saved = Folder() / "saved.vxl";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    session::ProfileTextContent content;
    std::lock_guard lock(content.image.CfgLock);
    content.image.ReleaseAll();
    if (profiles::ValidateProfileFile(file) != 1 || profiles::LoadProfileFile(content.image, file) != 1)
        return;
    if (profiles::SaveProfileFile(content.image, saved) != 1 || ReadBytes(saved) != ReadBytes(file))
        return; // the loader itself does not keep this file as it is
    session::ProfileTextError error;
    std::optional<session::ProfileTextContent> read
        = session::ReadProfileText(session::WriteProfileText(content, Names()), Names(), &error);
    if (!read)
        return; // a value a document refuses (a pause above 40000, a repeat count of 0)
    std::lock_guard readLock(read->image.CfgLock);
    if (profiles::SaveProfileFile(read->image, saved) != 1 || ReadBytes(saved) != ReadBytes(file))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        CheckDocument(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
        break;
    case 1:
        CheckDocument(EditedSeed(rest));
        break;
    default:
        CheckProfileFile(rest);
        break;
    }
    return 0;
}
