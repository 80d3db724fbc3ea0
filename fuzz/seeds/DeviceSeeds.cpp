// SPDX-License-Identifier: GPL-3.0-or-later

#include "ClientReads.h"
#include "SeedWriter.h"

#include "device/CommandProtocol.h"
#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "lighting/LightingRecord.h"
#include "macros/MacroArea.h"
#include "sim/SimDescriptors.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

#include <functional>
#include <memory>

namespace vexlo::fuzz {

namespace {

using Replies = std::vector<std::vector<uint8_t>>;

// Passes every call to the simulated keyboard's connection and keeps each report read.
class RecordingConnection : public device::HidConnection {
public:
    RecordingConnection(std::unique_ptr<device::HidConnection> inner, std::shared_ptr<Replies> replies)
        : inner_(std::move(inner))
        , replies_(std::move(replies))
    {
    }
    uint16_t VendorId() const override { return inner_->VendorId(); }
    uint16_t ProductId() const override { return inner_->ProductId(); }
    std::vector<uint8_t> ReportDescriptor() const override { return inner_->ReportDescriptor(); }
    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override
    {
        const bool read = inner_->Read(buffer, transferred, timeoutMs);
        if (read)
            replies_->emplace_back(buffer.begin(), buffer.begin() + std::ptrdiff_t(*transferred));
        return read;
    }
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs) override
    {
        return inner_->Write(report, transferred, timeoutMs);
    }
    std::size_t DiscardPendingInput() override { return inner_->DiscardPendingInput(); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<device::HidConnection> inner_;
    std::shared_ptr<Replies> replies_;
};

class RecordingBackend : public sim::SimHidBackend {
public:
    explicit RecordingBackend(std::shared_ptr<sim::SimKeyboard> keyboard)
        : SimHidBackend(std::move(keyboard))
    {
    }
    std::unique_ptr<device::HidConnection> Open(
        const std::string& path, bool wantRead, bool wantWrite, device::OpenFailure* failure) override
    {
        auto inner = SimHidBackend::Open(path, wantRead, wantWrite, failure);
        return inner ? std::make_unique<RecordingConnection>(std::move(inner), replies) : nullptr;
    }
    std::shared_ptr<Replies> replies = std::make_shared<Replies>();
};

// The replies of a keyboard set up by `prepare` to the program's reads, each padded to a
// whole report, after the byte that answers the firmware question.
std::vector<uint8_t> RecordedReplies(const std::function<void(sim::SimKeyboard&)>& prepare, bool agree)
{
    auto keyboard = sim::SimKeyboard::Create();
    prepare(*keyboard);
    RecordingBackend backend(keyboard);
    device::DeviceLink link(backend);
    link.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true);
    link.SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
    link.SetKeyboardConnected(true);
    ReadAsTheProgramDoes(link, agree);
    std::vector<uint8_t> bytes { uint8_t(agree ? 1 : 0) };
    for (std::vector<uint8_t> reply : *backend.replies) {
        reply.resize(device::kReportSize);
        bytes.insert(bytes.end(), reply.begin(), reply.end());
    }
    return bytes;
}

std::vector<uint8_t> SmallMacroArea()
{
    macros::MacroRecord macro;
    macro.id = 1;
    macro.name = u"Hello";
    macro.repeatCount = 2;
    for (const keys::KeyCode key : { 0x023, 0x012, 0x026, 0x026, 0x018 }) {
        macro.events.push_back({ 30, key, macros::kActionPress });
        macro.events.push_back({ 20, key, macros::kActionRelease });
    }
    macros::MacroRecord second = macro;
    second.id = 7;
    second.name.clear();
    second.events.resize(2);
    const std::vector<macros::MacroRecord> list { macro, second };
    std::vector<uint8_t> area(macros::MacroAreaSize(list).withNames);
    macros::EncodeMacroArea(list, area, true);
    return area;
}

void WriteReplySeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "device_reply_fuzz";
    out.Put(kTarget, "fresh-keyboard", RecordedReplies([](sim::SimKeyboard&) {}, false));
    out.Put(kTarget, "old-firmware-agreed",
        RecordedReplies([](sim::SimKeyboard& k) { k.SetFirmwareVersion(0x0105); }, true));
    out.Put(kTarget, "profile-3-few-modes",
        RecordedReplies(
            [](sim::SimKeyboard& k) {
                k.SetActiveProfile(2);
                const uint8_t modes[] = { 1, 2, 3, 9, 20 };
                k.SetModeList(modes);
            },
            false));
    out.Put(kTarget, "macros",
        RecordedReplies(
            [](sim::SimKeyboard& k) {
                k.SetMacroCapacityUnits(48);
                k.SetMacroArea(0, SmallMacroArea());
            },
            false));
    out.Put(kTarget, "lighting-records",
        RecordedReplies(
            [](sim::SimKeyboard& k) {
                for (int p = 0; p < 3; ++p) {
                    lighting::LightingState state;
                    state.mode = uint8_t(p * 5 + 1);
                    state.brightness = uint8_t(p + 2);
                    state.speed = uint8_t(p);
                    state.direction = p == 1 ? lighting::kDirectionForward : lighting::kDirectionBackward;
                    state.multicolour = p == 2;
                    state.colour = lighting::MakeColour(uint8_t(40 * p), 200, 17);
                    state.reportRate = uint8_t(p);
                    state.colourChoice = uint8_t(3 - p);
                    k.SetParameters(lighting::ParamAddress(p, 0), lighting::EncodeLightingRecord(state));
                }
            },
            false));
    out.Put(kTarget, "status-refused",
        RecordedReplies(
            [](sim::SimKeyboard& k) { k.FailReplies(2, sim::SimKeyboard::kStatusRejected); }, false));
}

// Each event report the keyboard sends, as the listener's input: a length byte, the report.
void WriteEventSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "key_event_fuzz";
    const auto events = [](sim::SimNodeLayout layout, const std::function<void(sim::SimKeyboard&)>& act) {
        auto keyboard = sim::SimKeyboard::Create();
        keyboard->SetNodeLayout(layout);
        auto port = keyboard->OpenPort(sim::SimInterface::Event);
        act(*keyboard);
        std::vector<uint8_t> bytes;
        if (layout == sim::SimNodeLayout::OneNode) {
            const std::vector<uint8_t> descriptor = keyboard->NodeDescriptor(sim::SimInterface::Event);
            bytes = { 1, uint8_t(descriptor.size()), uint8_t(descriptor.size() >> 8) };
            bytes.insert(bytes.end(), descriptor.begin(), descriptor.end());
        } else {
            bytes = { 0 };
        }
        std::vector<uint8_t> report;
        while (port->Read(report, 0)) {
            bytes.push_back(uint8_t(report.size()));
            bytes.insert(bytes.end(), report.begin(), report.end());
        }
        return bytes;
    };
    out.Put(
        kTarget, "profile-and-lighting-keys", events(sim::SimNodeLayout::TwoNodes, [](sim::SimKeyboard& k) {
            k.PressProfileKey();
            k.PressLightingKey();
        }));
    out.Put(kTarget, "tray-icon-events", events(sim::SimNodeLayout::TwoNodes, [](sim::SimKeyboard& k) {
        k.SendEvent(device::kEventTrayIconAlternative);
        k.SendEvent(device::kEventTrayIconRestore);
        k.SendEvent(0x1801);
    }));
    out.Put(kTarget, "shared-node", events(sim::SimNodeLayout::OneNode, [](sim::SimKeyboard& k) {
        k.SendEvent(device::kEventProfileChanged);
        auto command = k.OpenPort(sim::SimInterface::Command);
        const device::ReportFrame status = device::BuildRequest(device::CMD_GET_STATUS, 44, 0);
        command->Write(status);
        k.SendEvent(device::kEventLightingChanged);
    }));
}

void WriteDescriptorSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "report_descriptor_fuzz";
    out.Put(kTarget, "command-interface", sim::CommandReportDescriptor());
    out.Put(kTarget, "event-interface", sim::EventReportDescriptor());
    auto keyboard = sim::SimKeyboard::Create();
    keyboard->SetNodeLayout(sim::SimNodeLayout::OneNode);
    out.Put(kTarget, "shared-node", keyboard->NodeDescriptor(sim::SimInterface::Command));
}

void WriteSysfsSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "sysfs_text_fuzz";
    // Device 0:5, inode 812, as the lock list below names it.
    const std::vector<uint8_t> file { 0, 5, 0x2C, 0x03, 0, 0 };
    const auto put = [&](std::string_view name, std::string_view text) {
        out.Put(kTarget, name,
            Prefixed(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    };
    put("uevent",
        "DRIVER=hid-generic\nHID_ID=0003:00000C45:00005004\nHID_NAME=vexlo-sim keyboard\n"
        "HID_PHYS=usb-0000:00:14.0-1/input1\nHID_UNIQ=\nMODALIAS=hid:b0003g0001v00000C45p00005004\n");
    put("uevent-bluetooth", "DRIVER=hid-generic\nHID_ID=0005:0000320F:00005000\nHID_NAME=kbd\n");
    put("device-name", "0003:0C45:5004.000A");
    put("proc-locks",
        "1: POSIX  ADVISORY  WRITE 1200 00:19:4411 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 4321 00:05:812 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 4400 00:05:812 0 EOF\n"
        "3: OFDLCK ADVISORY  READ  -1 00:06:9 0 EOF\n");
}

} // namespace

void WriteDeviceSeeds(SeedWriter& out)
{
    WriteDescriptorSeeds(out);
    WriteReplySeeds(out);
    WriteEventSeeds(out);
    WriteSysfsSeeds(out);
}

} // namespace vexlo::fuzz
