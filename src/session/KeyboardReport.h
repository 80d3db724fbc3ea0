// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "session/KeyboardDoctor.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vexlo::device {
class HidBackend;
}
namespace vexlo::settings {
class Texts;
}

namespace vexlo::session {

// What the report says about the program and the system besides the keyboard.
struct ReportEnvironment {
    std::string program; // "vexloctl 0.1.0"
    std::string qtVersion; // empty: not told
    std::filesystem::path osRelease = "/etc/os-release";
};

// The text of a report a user can attach to a bug report: program and Qt version,
// distribution, kernel, the doctor's steps (desktop included), the keyboard's USB ids and
// place, each interface's report descriptor in hex, and a traced exchange that only reads
// (the status block and the parameter area with the lighting records). Nothing else is read
// from the keyboard or from the user's files, so key maps, macros, text blocks, programs to
// run, switching rules and window titles never appear. Blocks for the doctor and at most
// four exchanges; writes nothing to the keyboard.
std::string MakeKeyboardReport(
    device::HidBackend& backend, DoctorOptions options, const ReportEnvironment& environment);

// Writes the report to file, replacing it only once the whole text is on disk. False with
// *error when it cannot be written (the file is then left as it was).
bool WriteKeyboardReport(const std::filesystem::path& file, std::string_view text, std::error_code* error);

class SessionPrompts;

// The window's "save a report" item: a save dialog for the file (vexlo-report.txt), then the
// report written there and a message naming the file, or why it could not be written. A
// cancelled dialog does nothing. Returns whether a report was written. Blocks as
// MakeKeyboardReport does.
bool SaveKeyboardReport(SessionPrompts& prompts, const settings::Texts& texts, device::HidBackend& backend,
    DoctorOptions options, const ReportEnvironment& environment);
inline constexpr const char* kReportFileName = "vexlo-report.txt";

// "Debian GNU/Linux 12 (bookworm)": PRETTY_NAME of an os-release file, else NAME and
// VERSION; "unknown" when the file says neither.
std::string DistributionName(const std::filesystem::path& osRelease);

} // namespace vexlo::session
