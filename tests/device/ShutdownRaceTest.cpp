// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping the key-event listener while the keyboard floods it with event reports.
#include "device/DeviceLink.h"
#include "device/KeyEventListener.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "sim/SimHidBackend.h"

#include "device/HidrawTestTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vexlo;
using namespace vexlo::device;

namespace {

constexpr int kRounds = 60;
constexpr int kEventsBetweenPauses = 32;

// Counts the timers the listener starts; every other report is one it ignores.
class CountingSink : public PresenceSink {
public:
    void ProfileSync() override { }
    void KeyboardRemoved() override { }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { ++timers; }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }
    std::atomic<long> timers { 0 };
};

} // namespace

TEST(KeyEventListener, StopDuringAFloodOfEventsIsSafeAndNothingArrivesAfterIt)
{
    auto keyboard = sim::SimKeyboard::Create();
    sim::SimHidBackend backend(keyboard);
    DeviceLink link(backend);
    PresenceState state;
    CountingSink sink;
    std::atomic<bool> flooding { true };
    std::thread flood([&] {
        for (long n = 0; flooding.load(); ++n) {
            keyboard->SendEvent(n % 2 ? kEventLightingChanged : 0x1802);
            if (n % kEventsBetweenPauses == 0)
                std::this_thread::yield();
        }
    });
    int listened = 0;
    for (int round = 0; round < kRounds; ++round) {
        KeyEventListener listener(link, state, sink);
        const long before = sink.timers.load();
        listener.Start();
        // Stop while reports are being read and decoded.
        if (test::WaitUntil([&] { return sink.timers.load() > before; }))
            ++listened;
        listener.Stop();
        const long stopped = sink.timers.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(sink.timers.load(), stopped) << "round " << round;
    }
    flooding.store(false);
    flood.join();
    EXPECT_EQ(listened, kRounds);
}
