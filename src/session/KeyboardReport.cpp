// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyboardReport.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "session/SessionPrompts.h"
#include "settings/AtomicFile.h"
#include "settings/FileProblems.h"
#include "settings/TextKeys.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <mutex>

namespace vexlo::session {

namespace {

// Builds a plain-text report by running a KeyboardDoctor and writing down what it found, together
// with facts about the system. An observer on the doctor's link records every exchange from the
// first step on, so the trace covers both the doctor's status request and the parameter reads that
// follow. The text is put together only after all device traffic is over. Saving is a separate
// layer: it asks for a file, builds the report, writes it and tells the user the outcome.
constexpr std::size_t kHexBytesPerLine = 16;

// The separator is chosen before each byte: a line start at multiples of 16, else a space.
// Eighteen bytes give a line of 16 and one of 2, each indented. Empty input gives a lone newline.
std::string HexLines(std::span<const uint8_t> bytes, const std::string& indent)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += (i % kHexBytesPerLine == 0 ? (i ? "\n" : "") + indent : std::string(" ")) + hex;
    }
    return text + "\n";
}

std::string HexRow(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

// Removes one matching pair of quotes. The size test keeps a lone quote character, which is both
// front and back, from being taken for a pair.
std::string Unquoted(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string KernelName()
{
    utsname name {};
    if (::uname(&name) != 0)
        return "unknown";
    return std::string(name.sysname) + " " + name.release + " " + name.machine;
}

} // namespace

// Prefers PRETTY_NAME, then NAME with VERSION if there is one. A file that cannot be opened yields
// no lines and so ends in "unknown".
std::string DistributionName(const std::filesystem::path& osRelease)
{
    std::ifstream in(osRelease);
    std::string pretty;
    std::string name;
    std::string version;
    for (std::string line; std::getline(in, line);) {
        // Splits at the first equals sign, so a value may contain more of them. Lines without one,
        // such as blank lines, are skipped.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = Unquoted(line.substr(eq + 1));
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!pretty.empty())
        return pretty;
    if (!name.empty())
        return version.empty() ? name : name + " " + version;
    return "unknown";
}

std::string MakeKeyboardReport(
    device::HidBackend& backend, DoctorOptions options, const ReportEnvironment& environment)
{
    KeyboardDoctor doctor(backend, std::move(options));
    std::mutex traceMutex;
    std::string trace;
    // Must be set before Run, or the doctor's own exchange would be missing from the trace. Failed
    // exchanges are recorded too, with the result code in place of a reply.
    doctor.Link().SetExchangeObserver(
        [&](std::span<const uint8_t> request, std::span<const uint8_t> reply, int result) {
            const std::lock_guard lock(traceMutex);
            trace += "> " + HexRow(request) + "\n";
            trace += result == device::kCommandOk ? "< " + HexRow(reply) + "\n"
                                                  : "! no reply (result " + std::to_string(result) + ")\n";
        });
    const std::vector<DoctorStep> steps = doctor.Run();
    const DoctorFindings& found = doctor.Findings();
    // The lighting records: what the keyboard holds besides its status that a fault in
    // lighting depends on, and nothing private.
    std::vector<std::vector<uint8_t>> records;
    // A status block means that the interface was opened and answered, so further reads are worth
    // trying. Each profile's read starts one record size after the previous one: offset 0, then
    // kLightingRecordSize, then twice that.
    if (found.status)
        for (int profile = 0; profile < device::kProfileCount; ++profile) {
            std::vector<uint8_t> record(device::kReadParamsLength);
            if (device::CmdReadParams(
                    doctor.Link(), static_cast<uint16_t>(profile * device::kLightingRecordSize), record)
                == device::kCommandOk)
                records.push_back(std::move(record));
        }

    std::string text = "vexlo report\n\n";
    text += "program       " + environment.program + "\n";
    text += "Qt            "
        + (environment.qtVersion.empty() ? std::string("not used") : environment.qtVersion) + "\n";
    text += "distribution  " + DistributionName(environment.osRelease) + "\n";
    text += "kernel        " + KernelName() + "\n";
    text += "\nsteps between the keyboard and the program\n" + DoctorText(steps);
    text += "\nkeyboard\n";
    // Both ids keep their initial 0 until FindKeyboard picks a device, so two zeros mean that none
    // was found.
    if (found.vendorId == 0 && found.productId == 0) {
        text += "  none found\n";
    } else {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x:%04x", found.vendorId, found.productId);
        text += std::string("  USB id ") + ids + ", serial \"" + found.place.serial + "\", port "
            + found.place.port + "\n";
    }
    std::string lastNode;
    for (const DoctorInterface& i : found.interfaces) {
        char usage[16];
        std::snprintf(usage, sizeof usage, "%04x:%04x", i.usagePage, i.usage);
        text += "  interface " + i.path + "  collection " + usage + "\n";
        // Every collection gets its interface line, but the descriptor belongs to the node and is
        // printed once, after the node's first entry.
        if (i.node == lastNode)
            continue;
        lastNode = i.node;
        text += "  report descriptor of " + i.node + " (" + std::to_string(i.descriptor.size()) + " bytes)\n"
            + HexLines(i.descriptor, "    ");
    }
    if (found.status)
        text += "\nstatus block (44 bytes)\n" + HexLines(*found.status, "    ");
    for (std::size_t p = 0; p < records.size(); ++p)
        text += "\nparameter area at " + std::to_string(p * device::kLightingRecordSize) + " ("
            + std::to_string(records[p].size()) + " bytes)\n" + HexLines(records[p], "    ");
    {
        const std::lock_guard lock(traceMutex);
        text += "\nexchange (requests '>' and replies '<'; reads only)\n"
            + (trace.empty() ? "  none\n" : trace);
    }
    return text;
}

// The chain stops at the first failure, so Commit runs only after a complete Write. The caller may
// pass null for error when the cause is of no interest.
bool WriteKeyboardReport(const std::filesystem::path& file, std::string_view text, std::error_code* error)
{
    settings::AtomicFile out;
    const bool written = out.Open(file) && out.Write(text) && out.Commit();
    if (!written && error)
        *error = out.error();
    return written;
}

// Returns true only when the file was written. False covers both a cancelled choice, which shows
// no message, and a failed write, which does.
bool SaveKeyboardReport(SessionPrompts& prompts, const settings::Texts& texts, device::HidBackend& backend,
    DoctorOptions options, const ReportEnvironment& environment)
{
    FileChoice choice;
    choice.kind = FileChoice::Kind::Save;
    choice.defaultExtension = "txt";
    choice.initialName = kReportFileName;
    choice.filter = "(*.txt)|*.txt|(*.*)|*.*||";
    choice.overwritePrompt = true;
    // Asked before the report is made, so cancelling costs no wait and sends nothing to the
    // keyboard.
    const std::optional<std::filesystem::path> file = prompts.ChooseFile(choice);
    if (!file)
        return false;
    const std::string text = MakeKeyboardReport(backend, std::move(options), environment);
    std::error_code error;
    if (!WriteKeyboardReport(*file, text, &error)) {
        prompts.ShowMessage(
            settings::textkey::REPORT_NOT_SAVED, settings::DescribeFileError(texts, *file, error));
        return false;
    }
    prompts.ShowMessage(settings::textkey::REPORT_SAVED, file->string());
    return true;
}

} // namespace vexlo::session
