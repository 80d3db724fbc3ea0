// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/InstanceSocket.h"

#include "settings/AtomicFile.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vexlo::settings {

std::filesystem::path InstanceSocketPath()
{
    std::error_code ec;
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && std::filesystem::is_directory(runtime, ec))
        folder = runtime;
    else
        folder = std::filesystem::temp_directory_path(ec);
    if (folder.empty())
        folder = "/tmp";
    return folder / (std::string(kInstanceName) + "-" + std::to_string(::getuid()));
}

namespace {
std::filesystem::path FocusSourceNotePath()
{
    std::filesystem::path path = InstanceSocketPath();
    path += ".focus";
    return path;
}
std::filesystem::path DesktopNotePath()
{
    std::filesystem::path path = InstanceSocketPath();
    path += ".desktop";
    return path;
}
} // namespace

bool WriteDesktopNote(bool tray, bool busName)
{
    AtomicFile file;
    const std::string text
        = std::string("tray=") + (tray ? "1" : "0") + "\nbus-name=" + (busName ? "1" : "0") + "\n";
    return file.Open(DesktopNotePath()) && file.Write(text) && file.Commit();
}

DesktopNote ReadDesktopNote()
{
    DesktopNote note;
    std::ifstream in(DesktopNotePath());
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 2 != line.size() || (line[eq + 1] != '0' && line[eq + 1] != '1'))
            continue;
        const bool value = line[eq + 1] == '1';
        if (line.compare(0, eq, "tray") == 0)
            note.tray = value;
        else if (line.compare(0, eq, "bus-name") == 0)
            note.busName = value;
    }
    return note;
}

bool WriteFocusSourceNote(const std::string& source)
{
    AtomicFile file;
    return file.Open(FocusSourceNotePath()) && file.Write(source + '\n') && file.Commit();
}

std::string ReadFocusSourceNote()
{
    std::ifstream in(FocusSourceNotePath());
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace vexlo::settings
