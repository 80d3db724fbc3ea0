// SPDX-License-Identifier: GPL-3.0-or-later

#include "SeedWriter.h"

#include "device/CommandProtocol.h"
#include "device/Commands.h"
#include "sim/SimKeyboard.h"

#include <array>

namespace vexlo::fuzz {

namespace {

// Requests as the program builds them, each after a zero steering byte (used as it is).
void WriteRequestSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "sim_requests";
    const auto requests = [](std::initializer_list<device::ReportFrame> frames) {
        std::vector<uint8_t> bytes;
        for (const device::ReportFrame& frame : frames) {
            bytes.push_back(0);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        return bytes;
    };
    using namespace device;
    const std::array<uint8_t, 3> red { 0xFF, 0, 0 };
    const std::array<uint8_t, 4> status { 0x08, 0x01, 2, 64 };
    out.Put(kTarget, "status", requests({ BuildRequest(CMD_GET_STATUS, kStatusBlockSize, 0) }));
    out.Put(kTarget, "lighting-transaction",
        requests({ BuildRequest(CMD_BEGIN, 0, 0), BuildRequest(CMD_READ_PARAMS, kReadParamsLength, 42),
            BuildRequest(CMD_WRITE_PARAMS, 3, 43, red), BuildRequest(CMD_END, 0, 0) }));
    out.Put(kTarget, "keymap-and-macros",
        requests({ BuildRequest(CMD_READ_DEFAULT_KEYMAP, kMaxDataLength, 0),
            BuildRequest(CMD_READ_KEYMAP, kMaxDataLength, 512), BuildRequest(CMD_READ_MACROS, 16, 0),
            BuildRequest(CMD_WRITE_MACROS, 4, 0, status) }));
    out.Put(kTarget, "key-colours-and-status",
        requests({ BuildRequest(CMD_WRITE_KEY_COLOURS, 3, 1024 + 30, red),
            BuildRequest(CMD_SET_STATUS, 4, 8, status) }));
}

void WriteStateSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "sim_state";
    auto keyboard = sim::SimKeyboard::Create();
    std::vector<uint8_t> state = keyboard->SerializeState();
    if (!state.empty() && (state[0] & 1) == 0) // an even first byte: the file as it is
        out.Put(kTarget, "fresh", state);
    keyboard->SetActiveProfile(1);
    keyboard->SetFirmwareVersion(0x0107);
    keyboard->SetMacroCapacityUnits(16);
    const std::array<uint8_t, 4> header { 0xAA, 0x55, 16, 0 };
    keyboard->SetMacroArea(0, header);
    state = keyboard->SerializeState();
    if (!state.empty() && (state[0] & 1) == 0)
        out.Put(kTarget, "changed", state);
    // An odd first byte damages a valid file: pairs of (where, xor).
    out.Put(kTarget, "damaged-header", std::vector<uint8_t> { 1, 0, 0xFF, 1, 0x10, 2, 0x01 });
    out.Put(kTarget, "damaged-and-cut", std::vector<uint8_t> { 3, 200, 0x80, 90, 0x7F, 17, 0x40, 0, 0 });
}

void WriteControlSeeds(SeedWriter& out)
{
    using namespace std::string_view_literals;
    constexpr const char* kTarget = "sim_control_fuzz";
    out.Put(kTarget, "every-action",
        "\0state\nprofile-key\nlighting-key\nevent 0x1811\nevent 402\nmedia-keys on\n"
        "drop-replies 2\nlate-replies 1 700\nfail-status fe 3\nfail-status FF 1\n"
        "unplug\nstate\nplug\nmedia-keys off\n"sv);
    out.Put(kTarget, "errors",
        "\0event\nevent 10000\ndrop-replies -1\nlate-replies 1 2 3\nfail-status fd 1\nstate now\n\nwhat\n"sv);
    // Both collections on one node, and reports written to the event port.
    out.Put(kTarget, "shared-node-writes", "\x01>\x04\x00\x00\x03\x2C\nevent 401\n>\x03\x01\x04\nstate\n"sv);
}

} // namespace

void WriteSimSeeds(SeedWriter& out)
{
    WriteRequestSeeds(out);
    WriteStateSeeds(out);
    WriteControlSeeds(out);
}

} // namespace vexlo::fuzz
