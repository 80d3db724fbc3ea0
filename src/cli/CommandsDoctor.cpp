// SPDX-License-Identifier: GPL-3.0-or-later

#include <ostream>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "session/KeyboardDoctor.h"
#include "session/KeyboardReport.h"
#include "settings/InstanceSocket.h"

namespace vexlo::cli {

namespace {

// Runs the keyboard checks and writes the keyboard report, both from an opened HID backend and
// without attaching to a keyboard. The two commands build their options through the same helper,
// so they look at the same desktop facts. The doctor's exit code follows the outcome of its steps,
// while the report's depends on whether the backend opened and the text could be written.
constexpr const char* kDefaultReportFile = "vexlo-report.txt";

session::DoctorOptions DoctorOptionsHere()
{
    session::DoctorOptions options;
    // Whether a program answers on the instance socket is found out here, at the moment of the
    // call, and handed on as one of the desktop facts.
    options.desktop = session::ReadDesktopFacts(ProgramAnswers(settings::InstanceSocketPath()));
    return options;
}

} // namespace

int RunDoctor(CliContext& cli, std::span<const std::string> args)
{
    if (!args.empty())
        return UsageError(cli, "doctor", "takes no arguments");
    if (const int opened = cli.OpenBackend(); opened != kExitDone)
        return opened;
    session::KeyboardDoctor doctor(cli.Backend(), DoctorOptionsHere());
    const std::vector<session::DoctorStep> steps = doctor.Run();
    // A single verdict feeds both the "ok" value and the exit code, so the two cannot disagree.
    const bool fine = session::DoctorAllFine(steps);
    if (cli.Json()) {
        JsonValue list = JsonValue::array();
        for (const session::DoctorStep& step : steps) {
            JsonValue entry { { "step", step.name },
                { "result", std::string(session::DoctorResultName(step.result)) }, { "text", step.text } };
            entry["result"] = step.result == session::DoctorResult::Failed ? "failed" : entry["result"];
            // "fix" is present only for steps that have advice to give, so a reader of the JSON
            // must treat it as optional.
            if (!step.fix.empty())
                entry["fix"] = step.fix;
            list.push_back(std::move(entry));
        }
        cli.PrintJson({ { "ok", fine }, { "steps", list } });
    } else {
        cli.Out() << session::DoctorText(steps);
    }
    return fine ? kExitDone : kExitKeyboardFailed;
}

int RunReport(CliContext& cli, std::span<const std::string> args)
{
    if (args.size() > 1)
        return UsageError(cli, "report", "takes at most one file name");
    // The default name has no directory, so the report lands in the current working directory.
    const std::string target = args.empty() ? std::string(kDefaultReportFile) : args.front();
    if (const int opened = cli.OpenBackend(); opened != kExitDone)
        return opened;
    session::ReportEnvironment environment;
    // The two strings are joined at compile time, which requires VEXLO_VERSION to be a string
    // literal.
    environment.program = "vexloctl " VEXLO_VERSION;
    environment.qtVersion = VEXLO_QT_VERSION;
    const std::string text = session::MakeKeyboardReport(cli.Backend(), DoctorOptionsHere(), environment);
    // A target of "-" sends the report to the output stream and skips the closing message, so that
    // nothing but the report is written there.
    if (target == "-") {
        cli.Out() << text;
        return kExitDone;
    }
    std::error_code error;
    if (!session::WriteKeyboardReport(target, text, &error))
        return cli.Fail(kExitBadFile, "the report was not written: " + cli.FileError(target, error));
    cli.Out() << "report written to " << target << "\n";
    return kExitDone;
}

} // namespace vexlo::cli
