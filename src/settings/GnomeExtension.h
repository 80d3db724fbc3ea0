// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo::settings {

// The shipped GNOME Shell extension that reports the focused application.
inline constexpr const char* kGnomeExtensionUuid = "vexlo-focus@vexlo.github.io";

// The program's GNOME Shell extension as installed: where GNOME Shell finds it (the user's
// $XDG_DATA_HOME/gnome-shell/extensions first, then each folder of $XDG_DATA_DIRS, as the
// shell looks) and the shell versions its metadata.json declares, told as "43-44" or "45-49"
// (the first and last; one version alone as itself; "" when the file names none).
struct InstalledGnomeExtension {
    std::filesystem::path folder;
    std::string shellVersions;
};

std::optional<InstalledGnomeExtension> FindGnomeExtension(std::string_view uuid);

// Whether GNOME's settings list the extension as enabled (gsettings' enabled-extensions of
// org.gnome.shell; for an extension in the user's folder also user extensions not switched
// off as a whole); Unknown when gsettings does not answer (no GNOME installed).
enum class GnomeExtensionSetting { Enabled, NotEnabled, Unknown };
GnomeExtensionSetting GnomeExtensionEnabledSetting(std::string_view uuid, bool userExtension);
// Whether the extension lies in the user's own folder.
bool IsUserGnomeExtension(const InstalledGnomeExtension& extension);

} // namespace vexlo::settings
