// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/SimPort.h"

#include "device/Deadline.h"
#include "sim/SimKeyboard.h"

#include <algorithm>

namespace vexlo::sim {

namespace {

using Clock = device::Deadline::Clock;

} // namespace

// Implements one handle's side of the keyboard model: requests go in through Write, and Read takes
// input reports from the port's own queue. The keyboard's mutex guards the changing state, and
// Read and Lock sleep on its one condition variable, so whatever may let a sleeper go on is
// followed by notify_all, and sleepers recheck their conditions in a loop. A Read on a forwarding
// port has to be followed by Forwarded, because until then another forwarding port may hold back
// its own reply.
SimPort::SimPort(
    std::shared_ptr<SimKeyboard> keyboard, SimInterface interface, std::size_t node, bool forwards)
    : keyboard_(std::move(keyboard))
    , interface_(interface)
    , node_(node)
    , forwards_(forwards)
{
}

SimPort::~SimPort()
{
    {
        std::lock_guard lock(keyboard_->mutex_);
        CloseLocked();
        auto& ports = keyboard_->ports_;
        // The keyboard keeps raw pointers to its ports, so this one leaves the list under the
        // lock, before its memory goes away.
        ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
    }
    // The close may have freed the node's lock or ended a forward that another port waits for.
    // keyboard_ is still valid here: members are destroyed after the destructor's body.
    keyboard_->inputReady_.notify_all();
}

bool SimPort::Write(std::span<const uint8_t> report)
{
    SimKeyboard& keyboard = *keyboard_;
    std::unique_lock lock(keyboard.mutex_);
    if (keyboard.recordRequests_)
        keyboard.requests_.emplace_back(report.begin(), report.end());
    if (closed_ || !keyboard.plugged_ || node_ != keyboard.NodeOf(SimInterface::Command))
        return false;
    // Tested after the closed and plugged checks, so a write refused by those does not use up an
    // injected failure.
    if (keyboard.failWrites_ > 0) {
        --keyboard.failWrites_;
        return false;
    }
    // Passing this port as the origin lets Read recognise the reply to its own request. Write
    // reports success even when the keyboard refuses the request.
    keyboard.HandleRequestLocked(report, this);
    return true;
}

// Call with the keyboard's mutex held. A report is outstanding on another port in two stages: in
// its queue, then in forwarding_ once read. With serial 7 queued on port B, the result is true
// before and after B reads it, and false once B calls Forwarded.
bool SimPort::OthersStillForward(uint64_t serial) const
{
    for (const SimPort* other : keyboard_->ports_) {
        if (other == this || !other->forwards_ || other->closed_ || other->node_ != node_)
            continue;
        if (other->forwarding_ == serial)
            return true;
        for (const Pending& pending : other->queue_)
            if (pending.serial == serial)
                return true;
    }
    return false;
}

bool SimPort::Read(std::vector<uint8_t>& report, int timeoutMs)
{
    SimKeyboard& keyboard = *keyboard_;
    const device::Deadline deadline(timeoutMs);
    std::unique_lock lock(keyboard.mutex_);
    for (;;) {
        if (closed_ || !keyboard.plugged_)
            return false;
        const Clock::time_point now = Clock::now();
        bool held = false;
        if (!queue_.empty() && queue_.front().due <= now) {
            Pending& front = queue_.front();
            // Only the reply to this port's own request is held; events and replies to other ports
            // pass at once. Only the front is looked at, so a held reply also keeps back what is
            // queued behind it.
            held = forwards_ && front.origin == this && OthersStillForward(front.serial);
            if (!held) {
                report = std::move(front.report);
                if (forwards_)
                    forwarding_ = front.serial;
                queue_.pop_front();
                return true;
            }
        }
        // Tested after the queue, so a report that is already due is delivered even when the time
        // is up.
        if (deadline.Passed())
            return false;
        Clock::time_point until = deadline.Unlimited() ? Clock::time_point::max() : deadline.When();
        // A held report is already due; waiting until its due time would return at once and spin.
        // It waits for a notification instead, such as the one from Forwarded.
        if (!held && !queue_.empty())
            until = std::min(until, queue_.front().due);
        ++keyboard.sleepingCalls_;
        if (until == Clock::time_point::max())
            keyboard.inputReady_.wait(lock);
        else
            keyboard.inputReady_.wait_until(lock, until);
        --keyboard.sleepingCalls_;
    }
}

void SimPort::Forwarded()
{
    {
        std::lock_guard lock(keyboard_->mutex_);
        forwarding_ = 0;
    }
    keyboard_->inputReady_.notify_all();
}

std::size_t SimPort::DiscardPending()
{
    std::lock_guard lock(keyboard_->mutex_);
    const auto now = Clock::now();
    std::size_t dropped = 0;
    // Stops at the first report not yet due, so whatever is queued behind that one stays too.
    while (!queue_.empty() && queue_.front().due <= now) {
        queue_.pop_front();
        ++dropped;
    }
    return dropped;
}

bool SimPort::Lock(int timeoutMs)
{
    SimKeyboard& keyboard = *keyboard_;
    const device::Deadline deadline(timeoutMs);
    std::unique_lock lock(keyboard.mutex_);
    for (;;) {
        if (closed_ || !keyboard.plugged_)
            return false;
        SimPort*& owner = keyboard.nodeLockOwner_[node_];
        // Ownership belongs to the port, not the thread, and is not counted: after two Lock calls
        // a single Unlock frees the node.
        if (owner == nullptr || owner == this) {
            owner = this;
            return true;
        }
        if (deadline.Passed())
            return false;
        ++keyboard.sleepingCalls_;
        if (deadline.Unlimited())
            keyboard.inputReady_.wait(lock);
        else
            keyboard.inputReady_.wait_until(lock, deadline.When());
        --keyboard.sleepingCalls_;
    }
}

void SimPort::Unlock()
{
    {
        std::lock_guard lock(keyboard_->mutex_);
        // An Unlock from a port that is not the owner leaves the owner's lock in place.
        if (keyboard_->nodeLockOwner_[node_] == this)
            keyboard_->nodeLockOwner_[node_] = nullptr;
    }
    keyboard_->inputReady_.notify_all();
}

// Needs the keyboard's mutex held; the callers here notify inputReady_ after releasing it. A
// second call finds nothing left to undo.
void SimPort::CloseLocked()
{
    closed_ = true;
    queue_.clear();
    forwarding_ = 0;
    if (keyboard_->nodeLockOwner_[node_] == this)
        keyboard_->nodeLockOwner_[node_] = nullptr;
}

void SimPort::Close()
{
    {
        std::lock_guard lock(keyboard_->mutex_);
        CloseLocked();
    }
    keyboard_->inputReady_.notify_all();
}

bool SimPort::IsClosed() const
{
    std::lock_guard lock(keyboard_->mutex_);
    return closed_ || !keyboard_->plugged_;
}

} // namespace vexlo::sim
