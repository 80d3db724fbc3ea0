// SPDX-License-Identifier: GPL-3.0-or-later

#include "SeedWriter.h"

#include "keys/KeyEntry.h"
#include "keys/KeymapCodec.h"
#include "lighting/KeyboardView.h"
#include "lighting/UserColourFile.h"
#include "macros/MacroArea.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileFormat.h"
#include "session/profiletext/ProfileText.h"
#include "session/profiletext/ProfileTextNames.h"

#include <unistd.h>

#include <mutex>

namespace vexlo::fuzz {

namespace {

namespace fs = std::filesystem;

macros::MacroRecord Macro(uint16_t id, std::u16string name, std::size_t events, uint8_t repeat = 1)
{
    macros::MacroRecord macro;
    macro.id = id;
    macro.name = std::move(name);
    macro.repeatCount = repeat;
    for (std::size_t i = 0; i < events; ++i)
        macro.events.push_back({ int32_t(10 * (i % 50)), keys::KeyCode(0x004 + i % 40),
            i % 2 ? macros::kActionRelease : macros::kActionPress });
    return macro;
}

std::vector<uint8_t> Area(const std::vector<macros::MacroRecord>& list, bool withNames)
{
    const macros::MacroAreaSizes sizes = macros::MacroAreaSize(list);
    std::vector<uint8_t> area(withNames ? sizes.withNames : sizes.withoutNames);
    macros::EncodeMacroArea(list, area, withNames);
    return area;
}

void WriteMacroAreaSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "macro_area_fuzz";
    out.Put(kTarget, "empty", Area({}, true));
    out.Put(kTarget, "one-named", Area({ Macro(1, u"Copy", 4) }, true));
    out.Put(kTarget, "unnamed-repeated", Area({ Macro(3, u"", 6, 255), Macro(100, u"", 2, 9) }, false));
    out.Put(kTarget, "longest-name",
        Area({ Macro(2, std::u16string(std::size_t(macros::kMaxMacroNameChars), u'\u00E9'), 2) }, true));
    // The largest area the keyboard holds: four full macros and one that fills the rest.
    std::vector<macros::MacroRecord> full;
    for (uint16_t id = 1; id <= 4; ++id)
        full.push_back(Macro(id, u"", macros::MAX_MACRO_EVENTS));
    full.push_back(Macro(5, u"", 0));
    const std::size_t rest = macros::kMaxMacroAreaSize - macros::MacroAreaSize(full).withoutNames;
    full.back().events = Macro(5, u"", rest / 4).events;
    out.Put(kTarget, "largest", Area(full, false));
}

void WriteKeymapSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "keymap_block_fuzz";
    const keys::KeymapBuffer factory = keys::BuiltInDefaultKeymap();
    keys::KeyTable table {};
    table[0x1E] = { keys::KIND_KEY, 0, 0x01D, 0, 0 };
    table[0x30] = { keys::KIND_MACRO, 2, 1, 0, 0 };
    table[0x3B] = { keys::KIND_DISABLED, 0, 0, 0, 0 };
    table[0x10] = { keys::KIND_MEDIA, 0, 5, 0, 0 };
    table[0x11] = { keys::KIND_FUNCTION, 0, 3, 0, 0 };
    table[0x12] = { keys::KIND_STOP_MACRO, 0, 0, 0, 0 };
    keys::KeymapBuffer block {};
    keys::EncodeKeymapBlock(
        table, factory, [](int id) { return id - 1; }, block);
    std::array<uint8_t, keys::kKeyTableBytes> tableBytes {};
    keys::WriteKeyTable(table, tableBytes);
    std::vector<uint8_t> bytes(block.begin(), block.end());
    bytes.insert(bytes.end(), factory.begin(), factory.end());
    out.Put(kTarget, "factory-only", bytes);
    bytes.insert(bytes.end(), tableBytes.begin(), tableBytes.end());
    out.Put(kTarget, "assigned-keys", bytes);
}

// The content of a profile with a little of everything the file and the document hold.
void FillImage(profiles::ConfigImage& image)
{
    image.SetEntry(0, 0x1E, { keys::KIND_KEY, 0, 0x01D, 0, 0 });
    image.SetEntry(1, 0x30, { keys::KIND_MACRO, 2, 1, 0, 0 });
    image.SetEntry(2, 0x3B, { keys::KIND_PROGRAM, 0, 0, 0, 0 });
    image.SetKeyPath(profiles::GlobalEntryNumber(2, 0x3B), u"/usr/bin/true");
    image.SetEntry(0, 0x3C, { keys::KIND_TEXT, 0, 0, 0, 0 });
    image.SetKeyPath(profiles::GlobalEntryNumber(0, 0x3C), u"Hello, w\u00F6rld");
    image.macros = { Macro(1, u"Copy", 4, 2) };
}

void WriteProfileSeeds(SeedWriter& out, const fs::path& work)
{
    // A file as the program saves it (an even first byte: used as it is).
    const fs::path file = work / "seed.vxl";
    const auto saveFile = [&](bool filled) {
        profiles::ConfigImage config;
        std::lock_guard lock(config.CfgLock);
        config.ReleaseAll();
        profiles::CreateEmptyProfile(config);
        if (filled)
            FillImage(config);
        profiles::SaveProfileFile(config, file);
        return ReadFileBytes(file);
    };
    const std::vector<uint8_t> saved = saveFile(true);
    if (!saved.empty() && (saved[0] & 1) == 0)
        out.Put("profile_file_fuzz", "saved", saved);
    out.Put("profile_file_fuzz", "empty", saveFile(false));
    // Built images: header (macros, pool size), text-carrying entries, then the body.
    out.Put("profile_file_fuzz", "built-text-entry",
        std::vector<uint8_t> { 1, 0, 32, 0, 0x3B, 0x08, 1, 0, 0, 0xFF, 'a', 0, 'b', 0, 0, 0 });
    std::vector<uint8_t> withMacro { 1, 1, 0, 0, 0xFF };
    const std::vector<uint8_t> record(macros::kMacroRecordSize / 64, 1);
    withMacro.insert(withMacro.end(), record.begin(), record.end());
    out.Put("profile_file_fuzz", "built-macro-start", withMacro);

    // Documents (first byte 0), edits of the target's own document (1), profile files (2).
    session::ProfileTextContent content;
    {
        std::lock_guard lock(content.image.CfgLock);
        FillImage(content.image);
    }
    lighting::LightingState state;
    state.mode = 4;
    state.brightness = 3;
    state.colour = lighting::MakeColour(10, 20, 30);
    content.lighting = { state, std::nullopt, state };
    session::UserModeColours colours {};
    colours[0] = lighting::MakeColour(255, 0, 0);
    colours[12] = lighting::MakeColour(0, 0, 255);
    content.keyColours[1] = colours;
    const session::ProfileTextNames names(out.Data());
    std::string document;
    {
        std::lock_guard lock(content.image.CfgLock);
        document = session::WriteProfileText(content, names);
    }
    const auto text
        = [](std::string_view s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    out.Put("profile_text_fuzz", "document", Prefixed({ 0 }, text(document)));
    out.Put(
        "profile_text_fuzz", "edits", std::vector<uint8_t> { 1, 3, 0, 7, 0, 0, 0, 9, 1, 'x', 'y', 'z', 'w' });
    out.Put("profile_text_fuzz", "profile-file", Prefixed({ 2 }, saved));
}

void WriteColourFileSeeds(SeedWriter& out, const fs::path& work)
{
    constexpr const char* kTarget = "user_colour_fuzz";
    // Mode, key, red, green, blue; then the file.
    const std::vector<uint8_t> steer { 0x83, 7, 0x12, 0x34, 0x56 };
    out.Put(
        kTarget, "template", Prefixed(steer, ReadFileBytes(out.Data() / "Skins" / "UserDengColor_3.userd")));
    const fs::path file = work / "UserDengColor_0.userd";
    std::error_code ec;
    fs::copy_file(
        out.Data() / "Skins" / "UserDengColor_3.userd", file, fs::copy_options::overwrite_existing, ec);
    const lighting::UserColourFile colours(file);
    colours.WriteModeIndex(3);
    colours.WriteModeName(3, "Gaming");
    const auto buttons = lighting::KeyButtons();
    std::vector<lighting::UserColourFile::KeyWrite> keys;
    for (std::size_t i = 0; i < buttons.size(); i += 9)
        keys.push_back(
            { buttons[i].slot, lighting::MakeColour(uint8_t(i), 255 - uint8_t(i), 9), i % 2 == 0 });
    colours.WriteKeys(3, keys);
    colours.SaveUserModeSettings(3, 1, lighting::MakeColour(0, 0, 255), lighting::MakeColour(9, 9, 9));
    out.Put(kTarget, "painted-mode", Prefixed({ 3, 20, 0, 0, 0 }, ReadFileBytes(file)));
}

} // namespace

void WriteImageSeeds(SeedWriter& out)
{
    const fs::path work = fs::temp_directory_path() / ("vexlo-fuzz-seeds-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(work, ec);
    WriteMacroAreaSeeds(out);
    WriteKeymapSeeds(out);
    WriteProfileSeeds(out, work);
    WriteColourFileSeeds(out, work);
    fs::remove_all(work, ec);
}

} // namespace vexlo::fuzz
