// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QString>

#include "settings/GnomeExtension.h"

namespace vexlo::desktop {

// KWin's scripting interface on the session bus (KDE Plasma 5.27 and 6) for the shipped
// script that reports window activations. Each call blocks for at most kBusTimeoutMs.
inline constexpr int kBusTimeoutMs = 2000;
inline constexpr const char* kKWinScriptName = "vexlo-focus";

// Whether KWin answers on the session bus.
bool KWinAnswers();
// Loads the script file (main.js) under kKWinScriptName, replacing one loaded before, and
// starts it. False with *error when KWin refuses it or does not answer.
bool LoadKWinScript(const QString& scriptFile, QString* error = nullptr);
// Unloads it; false when it was not loaded or KWin does not answer.
bool UnloadKWinScript();
bool KWinScriptLoaded();

using settings::kGnomeExtensionUuid;

enum class GnomeExtensionState {
    NoShell, // GNOME Shell does not answer on the session bus
    NotInstalled,
    Disabled,
    Enabled,
    Failed, // installed, but the shell could not run it (error, out of date)
};

// Asks GNOME Shell about the extension (org.gnome.Shell.Extensions.GetExtensionInfo).
GnomeExtensionState QueryGnomeExtension();
// The one command that enables it.
QString GnomeExtensionEnableCommand();

} // namespace vexlo::desktop
