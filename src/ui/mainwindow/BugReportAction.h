// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::device {
class HidBackend;
}
namespace vexlo::session {
class SessionPrompts;
}
namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

// The button menu's item that saves a report for a bug report: a save dialog, then the
// report of the keyboard's steps, the desktop as this program found it at start and the
// program's and Qt's versions, and a message naming the file (session::SaveKeyboardReport).
// The window's thread; blocks for the report's reads, about a second at most.
void SaveBugReport(
    session::SessionPrompts& prompts, const settings::Texts& texts, device::HidBackend& backend);

} // namespace vexlo::ui
