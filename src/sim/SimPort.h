// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vexlo::sim {

// The keyboard's two HID interfaces (top-level collections).
enum class SimInterface : uint8_t { Command, Event };

// How the two collections reach the host.
enum class SimNodeLayout : uint8_t {
    TwoNodes, // the vendor and the consumer collection on a node each
    OneNode, // both on one node, told apart by their report ids (4 and 3), as on many keyboards
};

class SimKeyboard;

// One opened handle on a node of the simulated keyboard. Like a hidraw file, every port gets
// its own copy of every input report of its node sent after it was opened. Thread-safe;
// Close wakes a waiting Read or Lock from any thread.
//
// A forwarding port hands what it reads on to a reader elsewhere (the hidraw tree's socket)
// and calls Forwarded once it has. A reply goes out on the forwarding port whose request
// caused it only after every other forwarding port of the node has forwarded it, so that,
// as on a hidraw node, a program that has its reply knows every other open has it too.
class SimPort {
public:
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    SimInterface Interface() const { return interface_; }

    // Hands one output report to the keyboard (a port on the command collection's node only).
    // False when the port is closed, the keyboard is unplugged, the node is the consumer
    // collection's alone, or a write failure was injected. The reply, if any, is queued for
    // every port of the node.
    bool Write(std::span<const uint8_t> report);
    // Waits up to timeoutMs (negative: no limit) for one input report that is due. False on
    // time-out, Close or unplug.
    bool Read(std::vector<uint8_t>& report, int timeoutMs);
    // After a Read of a forwarding port: the report has been handed on.
    void Forwarded();
    // Drops the reports that are due now; reports still on their way (late, latency) stay.
    std::size_t DiscardPending();
    // Takes the node's advisory lock as flock(2) does on a hidraw node: waits up to timeoutMs
    // (negative: no limit) while another port holds it. True when this port holds it (also
    // when it already did). Close, destruction and unplugging release it.
    bool Lock(int timeoutMs);
    void Unlock();
    // Ends the port; a waiting Read returns false. Idempotent.
    void Close();
    bool IsClosed() const;

private:
    friend class SimKeyboard;
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> report;
        uint64_t serial = 0; // the same for every port's copy of one report
        const SimPort* origin = nullptr; // the port whose request caused a reply
    };
    SimPort(std::shared_ptr<SimKeyboard> keyboard, SimInterface interface, std::size_t node, bool forwards);
    // True when another forwarding port of the node still has to forward report `serial`.
    bool OthersStillForward(uint64_t serial) const;
    void CloseLocked();

    std::shared_ptr<SimKeyboard> keyboard_; // keeps the model alive while the port exists
    const SimInterface interface_;
    const std::size_t node_;
    const bool forwards_;
    // Guarded by the keyboard's mutex:
    bool closed_ = false;
    std::deque<Pending> queue_;
    uint64_t forwarding_ = 0; // serial of the report read and not yet forwarded, 0 if none
};

} // namespace vexlo::sim
