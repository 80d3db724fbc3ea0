#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vexlo::sim {

// The keyboard's two HID interfaces.
enum class SimInterface : uint8_t { Command, Event };

class SimKeyboard;

// One opened handle on an interface of the simulated keyboard. Like a hidraw file, every port
// gets its own copy of the input reports sent after it was opened. Thread-safe; Close wakes
// a waiting Read from any thread.
class SimPort {
public:
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    SimInterface Interface() const { return interface_; }

    // Hands one output report to the keyboard (command interface only). False when the port
    // is closed, the keyboard is unplugged, it is the event interface, or a write failure
    // was injected. The reply, if any, is queued for every command port.
    bool Write(std::span<const uint8_t> report);
    // Waits up to timeoutMs (negative: no limit) for one input report that is due. False on
    // time-out, Close or unplug.
    bool Read(std::vector<uint8_t>& report, int timeoutMs);
    // Drops the reports that are due now; reports still on their way (late, latency) stay.
    std::size_t DiscardPending();
    // Ends the port; a waiting Read returns false. Idempotent.
    void Close();
    bool IsClosed() const;

private:
    friend class SimKeyboard;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> report;
    };
    SimPort(std::shared_ptr<SimKeyboard> keyboard, SimInterface interface);

    std::shared_ptr<SimKeyboard> keyboard_; // keeps the model alive while the port exists
    SimInterface interface_;
    bool closed_ = false; // guarded by the keyboard's mutex
    std::deque<Pending> queue_; // guarded by the keyboard's mutex
};

} // namespace vexlo::sim
