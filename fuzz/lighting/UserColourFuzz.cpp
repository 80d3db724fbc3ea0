// SPDX-License-Identifier: GPL-3.0-or-later
// A user colour file ("UserDengColor_<n>.userd") is the user's to edit, or damage. Input:
// byte 0 picks the mode, bytes 1..4 a key and the colour written to it, the rest is the
// file. Reading never fails, gives values in their ranges, and a key or a name written into
// any file reads back as written.
#include "../WorkFolder.h"

#include "../FuzzCheck.h"
#include "lighting/KeyboardView.h"
#include "lighting/UserColourFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using vexlo::lighting::UserColourFile;

const fs::path& Folder()
{
    static const vexlo::fuzz::WorkFolder folder("vexlo-colour-fuzz");
    return folder.Path();
}

using vexlo::fuzz::Check;

// A name the file keeps as it is: printable ASCII, no line break, no space at either end.
bool PlainName(std::string_view name)
{
    if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        return false;
    for (const char c : name)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const fs::path file = Folder() / "UserDengColor_0.userd";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 5), std::streamsize(size - 5));
    const UserColourFile colours(file);

    const int mode = data[0] % UserColourFile::kUserModes;
    const int shown = colours.ReadModeIndex();
    Check(shown >= 0 && shown < UserColourFile::kUserModes);
    const auto names = colours.ReadModeNames();
    const UserColourFile::Mode before = colours.ReadMode(mode);
    Check(before.tool == 0 || before.tool == 1);

    const int key = data[1] % UserColourFile::kModeKeys;
    const auto buttons = vexlo::lighting::KeyButtons();
    const int slot = buttons[std::size_t(key)].slot;
    const vexlo::lighting::Colour colour = vexlo::lighting::MakeColour(data[2], data[3], data[4]);
    const bool marked = (data[0] & 0x80) != 0;
    if (colours.WriteKey(mode, slot, colour, marked)) {
        const UserColourFile::Mode after = colours.ReadMode(mode);
        Check(after.keys[std::size_t(key)].colour == colour && after.keys[std::size_t(key)].marked == marked);
        Check(after.tool == before.tool && after.baseColour == before.baseColour);
    }
    const std::string name(names[std::size_t((mode + 1) % UserColourFile::kUserModes)].substr(0, 40));
    if (PlainName(name) && colours.WriteModeName(mode, name))
        Check(colours.ReadModeName(mode) == name);
    return 0;
}
