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
} // namespace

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
