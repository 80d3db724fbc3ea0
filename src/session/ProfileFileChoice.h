// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

#include "session/SessionPrompts.h"

namespace vexlo::session {

inline constexpr const char* kProfileFileExtension = "vxl";
inline constexpr const char* kProfileFileSuffix = ".vxl";
inline constexpr const char* kProfileFilePattern = "*.vxl";

// The file dialog for a profile file: "*.vxl" files first; a save dialog asks before it
// overwrites. initialName: a pattern or a full path to start from.
inline FileChoice ProfileFileChoice(FileChoice::Kind kind, std::string initialName = kProfileFilePattern)
{
    FileChoice choice;
    choice.kind = kind;
    choice.defaultExtension = kProfileFileExtension;
    choice.initialName = std::move(initialName);
    choice.filter = "(*.vxl)|*.vxl|(*.*)|*.*||";
    choice.overwritePrompt = kind == FileChoice::Kind::Save;
    choice.hideReadOnly = true;
    return choice;
}

} // namespace vexlo::session
