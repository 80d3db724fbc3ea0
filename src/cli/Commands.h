// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/CliContext.h"

namespace vexlo::profiles {
class ConfigImage;
}
namespace vexlo::session {
struct ProfileTextContent;
}

namespace vexlo::cli {

// One command of vexloctl: it reads its own arguments (usage errors come before any
// keyboard access), does its work and returns an exit code. The caller handles --help and
// ends the run with CliContext::Finish.
using CommandFunction = int (*)(CliContext& cli, std::span<const std::string> args);

struct CommandInfo {
    std::string_view name;
    CommandFunction run;
    std::string_view usage; // first line of its help: "lighting [OPTIONS]"
    std::string_view summary; // one line for the command list
    std::string_view help; // the rest of its help text
};

// Every command, in the order the help lists them.
std::span<const CommandInfo> AllCommands();
const CommandInfo* FindCommand(std::string_view name);

int RunList(CliContext& cli, std::span<const std::string> args);
int RunStatus(CliContext& cli, std::span<const std::string> args);
int RunProfile(CliContext& cli, std::span<const std::string> args);
int RunDump(CliContext& cli, std::span<const std::string> args);
int RunLighting(CliContext& cli, std::span<const std::string> args);
int RunKeys(CliContext& cli, std::span<const std::string> args);
int RunAssign(CliContext& cli, std::span<const std::string> args);
int RunMacros(CliContext& cli, std::span<const std::string> args);
int RunBackup(CliContext& cli, std::span<const std::string> args);
int RunRestore(CliContext& cli, std::span<const std::string> args);
int RunValidate(CliContext& cli, std::span<const std::string> args);
int RunExport(CliContext& cli, std::span<const std::string> args);
int RunImport(CliContext& cli, std::span<const std::string> args);
int RunReset(CliContext& cli, std::span<const std::string> args);
int RunWatch(CliContext& cli, std::span<const std::string> args);
int RunAutoProfile(CliContext& cli, std::span<const std::string> args);
int RunServe(CliContext& cli, std::span<const std::string> args);
int RunSafety(CliContext& cli, std::span<const std::string> args);
int RunDoctor(CliContext& cli, std::span<const std::string> args);
int RunReport(CliContext& cli, std::span<const std::string> args);

// Whether a program of this user listens on the instance socket.
bool ProgramAnswers(const std::filesystem::path& socketPath);

// Replaces the keyboard's whole image with a document already read and checked (import and
// safety restore); source names it in messages. Returns the command's exit code.
int ImportCheckedDocument(CliContext& cli, session::ProfileTextContent& content, const std::string& source);

// Checks a profile file as a restore does, and reads it into loaded: kExitDone when both
// pass, otherwise one line on the error stream says why and kExitBadFile is returned.
int CheckProfileFile(CliContext& cli, const std::filesystem::path& path, profiles::ConfigImage& loaded);

// "vexloctl: <command>: <message> (see 'vexloctl <command> --help')"; returns kExitUsage.
int UsageError(CliContext& cli, std::string_view command, std::string_view message);

// For a command that takes nothing: kExitDone when args is empty, else the usage error that
// names the unknown option or the unexpected argument.
int NoArguments(CliContext& cli, std::string_view command, std::span<const std::string> args);

// Why a file given to read cannot be read, the same for every command: "'<file>' does not
// exist", or the sentence naming the cause.
std::string CannotRead(CliContext& cli, const std::filesystem::path& file);

} // namespace vexlo::cli
