#include "settings/InstanceSocket.h"

#include <cstdlib>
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

} // namespace vexlo::settings
