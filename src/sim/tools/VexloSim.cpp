// SPDX-License-Identifier: GPL-3.0-or-later
// vexlo-sim: a simulated keyboard presented as a hidraw tree, and its remote control.
//   vexlo-sim serve --root DIR [--model 5004|5000] [--firmware 0x0108] [--macro-units N]
//                   [--state FILE] [--latency-us N] [--one-node]
//                   [--unexpected-interface report-id|report-length|no-vendor]
//   vexlo-sim ctl --root DIR ACTION [ARGS]
#include "device/KeyboardIds.h"
#include "device/TerminationSignals.h"
#include "sim/SimDescriptors.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimControl.h"
#include "sim/tree/SimHidrawTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace vexlo::sim;

namespace {

// Command-line front end with two modes sharing one option loop. serve builds a keyboard model,
// loads its saved memory, applies the options on top, publishes it as a hidraw tree and then saves
// changed memory at intervals until a signal ends the loop. ctl joins its arguments into one line,
// sends it to the server under the same root and turns the reply into an exit status. Usage errors
// and failures at run time have separate exit codes.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
// How often a changed memory is written to the state file while serving.
constexpr int kStateSaveIntervalMs = 1000;

void PrintUsage()
{
    std::fputs("usage:\n"
               "  vexlo-sim serve --root DIR [--model 5004|5000] [--firmware 0x0108] [--macro-units N]\n"
               "                  [--state FILE] [--latency-us N] [--one-node]\n"
               "                  [--unexpected-interface report-id|report-length|no-vendor]\n"
               "  vexlo-sim ctl --root DIR ACTION\n"
               "--one-node: both collections (vendor and consumer control) on one hidraw node.\n"
               "--unexpected-interface: the command interface with report id 5, 33-byte reports,\n"
               "  or no vendor collection (the program names it and writes nothing to it).\n"
               "actions: unplug, plug, profile-key, lighting-key, event CODE, drop-replies N,\n"
               "         late-replies N [MS], fail-status fe|ff N, media-keys on|off, state\n"
               "Point the program at the tree with VEXLO_HIDRAW_ROOT=DIR.\n",
        stderr);
}

// Takes the whole string or nothing, and writes out only on success. Base 0 follows C notation:
// 0x0108 gives 264, and 010 gives 8. Null text fails, so callers may pass a missing argument
// straight in.
bool ParseNumber(const char* text, unsigned long max, unsigned long& out)
{
    // strtoul would accept a leading minus and wrap the value instead of failing.
    if (!text || !*text || *text == '-')
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    // A number too large for the type comes back as ULONG_MAX, which the comparison with max
    // refuses for the limits used here.
    if (*end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

// In firmware and macroUnits, -1 means the option was not given, which leaves 0 usable as a real
// value. An empty state means that no memory is kept.
struct ServeOptions {
    std::string root;
    uint16_t vendorId = vexlo::device::kModel5004.vendorId;
    uint16_t productId = vexlo::device::kModel5004.productId;
    long firmware = -1;
    long macroUnits = -1;
    long latencyUs = 0;
    bool oneNode = false;
    std::optional<UnexpectedInterface> unexpected;
    std::string state;
};

int Serve(const ServeOptions& options)
{
    auto keyboard = SimKeyboard::Create(options.vendorId, options.productId);
    keyboard->SetRecordRequests(false); // a long-running server must not grow a log
    if (options.oneNode)
        keyboard->SetNodeLayout(SimNodeLayout::OneNode);
    // A state file that does not exist yet is no error: the keyboard starts in its factory state
    // and the first save creates the file.
    if (!options.state.empty() && std::filesystem::exists(options.state)
        && !keyboard->LoadState(options.state)) {
        std::fprintf(stderr, "vexlo-sim: %s is damaged or belongs to another model; it is left untouched\n",
            options.state.c_str());
        return kExitFailure;
    }
    if (options.firmware >= 0)
        keyboard->SetFirmwareVersion(static_cast<uint16_t>(options.firmware));
    // Has to follow LoadState, which replaces the status block and the macro area with the file's
    // and would undo the new capacity.
    if (options.macroUnits >= 0)
        keyboard->SetMacroCapacityUnits(static_cast<uint8_t>(options.macroUnits));
    // Rounds up to whole milliseconds, so a small latency does not vanish: 1 us becomes 1 ms, and
    // 1500 us become 2 ms.
    if (options.latencyUs > 0)
        keyboard->SetLatencyMs(static_cast<int>((options.latencyUs + 999) / 1000));

    // SIGTERM, SIGINT and SIGHUP end the loop below, which writes the state and removes the tree.
    vexlo::device::TerminationSignals signals;
    if (!signals.Valid()) {
        std::fprintf(stderr, "vexlo-sim: cannot wait for signals\n");
        return kExitFailure;
    }

    SimHidrawTree tree(options.root);
    tree.AddKeyboard(keyboard);
    // Index 0 is the one keyboard added above.
    if (options.unexpected)
        tree.SetReportDescriptor(0, SimInterface::Command, UnexpectedCommandDescriptor(*options.unexpected));
    std::string error;
    if (!tree.Start(&error)) {
        std::fprintf(stderr, "vexlo-sim: %s\n", error.c_str());
        return kExitFailure;
    }
    std::printf("vexlo-sim: keyboard %04X:%04X firmware 0x%04X served under %s\n"
                "  command interface %s\n  event interface   %s\n"
                "  run the program with VEXLO_HIDRAW_ROOT=%s\n",
        keyboard->VendorId(), keyboard->ProductId(), keyboard->FirmwareVersion(), options.root.c_str(),
        tree.NodePath(0, SimInterface::Command).c_str(), tree.NodePath(0, SimInterface::Event).c_str(),
        options.root.c_str());
    // Output to a pipe is usually buffered in full; without the flush, a script waiting for these
    // lines would see nothing while the server runs.
    std::fflush(stdout);

    // The baseline that save compares with, taken after the options have been applied.
    std::vector<uint8_t> saved = keyboard->SerializeState();
    bool saveFailed = false;
    auto save = [&] {
        if (options.state.empty())
            return;
        std::vector<uint8_t> now = keyboard->SerializeState();
        // Unchanged memory is not written again, unless the file has been removed in the meantime.
        if (now == saved && std::filesystem::exists(options.state))
            return;
        if (keyboard->SaveState(options.state)) {
            // SaveState serializes the memory afresh, so the file may already be newer than now. A
            // change that slipped in between and is still there at the next pass differs from
            // saved and is written again.
            saved = std::move(now);
            saveFailed = false;
        } else if (!saveFailed) {
            // Reported once per run of failures, not every second; a successful write rearms the
            // message.
            std::fprintf(stderr, "vexlo-sim: cannot write %s\n", options.state.c_str());
            saveFailed = true;
        }
    };
    // Creates a missing state file at once instead of waiting for the first change.
    save();
    // A result of 0 means the interval passed without a signal; any other result ends the loop.
    while (signals.Wait(kStateSaveIntervalMs) == 0)
        save();
    tree.Stop();
    // Saved once more after the tree has stopped, to catch changes made since the last interval.
    save();
    // A failure that a later write made good does not count.
    return saveFailed ? kExitFailure : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage();
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "-h" || command == "--help") {
        PrintUsage();
        return 0;
    }
    // Settled before the options are read, so the loop below can treat whatever is not ctl as
    // serve.
    if (command != "serve" && command != "ctl") {
        PrintUsage();
        return kExitUsage;
    }

    ServeOptions options;
    std::string action;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null after the last argument. The branches test the value in their conditions, so a
        // missing value or a number out of range falls through to the final error branch.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        if (arg == "--root" && value) {
            // Recognised in both modes and at any position; the extra step of i skips the value.
            options.root = value;
            ++i;
        } else if (command == "ctl") {
            // In ctl mode all other arguments, even those with leading dashes, become words of the
            // action: late-replies 2 500 arrives as three arguments and leaves as one line.
            if (!action.empty())
                action += ' ';
            action += arg;
        } else if (arg == "--model" && value) {
            if (std::strcmp(value, "5004") == 0) {
                options.vendorId = vexlo::device::kModel5004.vendorId;
                options.productId = vexlo::device::kModel5004.productId;
            } else if (std::strcmp(value, "5000") == 0) {
                options.vendorId = vexlo::device::kModel5000.vendorId;
                options.productId = vexlo::device::kModel5000.productId;
            } else {
                std::fprintf(stderr, "vexlo-sim: --model takes 5004 or 5000\n");
                return kExitUsage;
            }
            ++i;
        } else if (arg == "--firmware" && ParseNumber(value, 0xFFFF, n)) {
            options.firmware = static_cast<long>(n);
            ++i;
        } else if (arg == "--macro-units" && ParseNumber(value, 255, n)) {
            options.macroUnits = static_cast<long>(n);
            ++i;
        } else if (arg == "--latency-us" && ParseNumber(value, 60000000, n)) {
            options.latencyUs = static_cast<long>(n);
            ++i;
        } else if (arg == "--one-node") {
            options.oneNode = true;
        } else if (arg == "--unexpected-interface" && value && ParseUnexpectedInterface(value)) {
            options.unexpected = ParseUnexpectedInterface(value);
            ++i;
        } else if (arg == "--state" && value && *value) {
            // An empty path was refused by the condition, because Serve would take it to mean that
            // no state is kept.
            options.state = value;
            ++i;
        } else {
            std::fprintf(stderr, "vexlo-sim: bad or incomplete option %s\n", arg.c_str());
            PrintUsage();
            return kExitUsage;
        }
    }
    if (options.root.empty()) {
        std::fprintf(stderr, "vexlo-sim: --root DIR is required\n");
        return kExitUsage;
    }
    if (command == "serve")
        return Serve(options);

    if (action.empty()) {
        PrintUsage();
        return kExitUsage;
    }
    std::string reply;
    if (!SendControlLine(options.root, action, &reply)) {
        // When sending fails, reply carries the error text instead of an answer.
        std::fprintf(stderr, "vexlo-sim: %s\n", reply.c_str());
        return kExitFailure;
    }
    std::printf("%s\n", reply.c_str());
    // rfind with position 0 is a prefix test. A reply that does not begin with ok is still printed
    // to stdout, but the exit status is 1, so scripts can tell the two apart.
    return reply.rfind("ok", 0) == 0 ? 0 : kExitFailure;
}
