// SPDX-License-Identifier: GPL-3.0-or-later
// A hostile USB device on the keyboard's event interface: its report descriptor (the
// keyboard's own, or any bytes) and the input reports the key-event listener reads and acts
// on. Input: byte 0 odd takes the descriptor from the input (a 2-byte little-endian length,
// then its bytes); the rest are reports, each a length byte and that many bytes. Every event
// the listener forwards must be one of the keyboard's own.
#include "ScriptedHid.h"

#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/KeyEventListener.h"
#include "sim/SimDescriptors.h"

#include <atomic>
#include <cstdlib>

using namespace vexlo;

namespace {

constexpr size_t kMaxDescriptorBytes = 4096;

class CheckingSink : public device::PresenceSink {
public:
    void ProfileSync() override { std::abort(); }
    void KeyboardRemoved() override { std::abort(); }
    void HideMain() override { std::abort(); }
    void ShowMain() override { std::abort(); }
    void StartTimer(int timerId) override
    {
        if (timerId != device::kTimerLightingChanged && timerId != device::kTimerProfileChanged)
            std::abort();
    }
    void SetTrayIcon(int icon) override
    {
        if (icon != device::kTrayIconAlt && icon != device::kTrayIconConnected)
            std::abort();
    }
    void AskDefaultMatrix() override { std::abort(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Script script;
    size_t at = 1;
    if (size >= 3 && (data[0] & 1)) {
        const size_t length
            = std::min<size_t>({ size_t(data[1] | data[2] << 8), size - 3, kMaxDescriptorBytes });
        script.descriptor.assign(data + 3, data + 3 + length);
        at = 3 + length;
    } else {
        const std::span<const uint8_t> own = sim::EventReportDescriptor();
        script.descriptor.assign(own.begin(), own.end());
    }
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        script.reports.emplace_back(data + at + 1, data + at + 1 + length);
        at += 1 + length;
    }

    fuzz::ScriptedBackend backend(fuzz::ScriptedPath(2), std::move(script));
    device::DeviceLink link(backend);
    device::PresenceState state;
    state.SetRememberedTrayIcon(device::kTrayIconConnected);
    CheckingSink sink;
    device::KeyEventListener listener(link, state, sink);
    listener.KeyEventThread(); // returns once the reports are used up and the search fails
    return 0;
}
