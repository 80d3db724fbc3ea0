// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/SimKeyboard.h"

#include "device/CommandProtocol.h"
#include "device/Commands.h"
#include "device/KeyboardModels.h"
#include "keys/FactoryKeymap.h"
#include "sim/SimDescriptors.h"

#include <algorithm>
#include <array>

namespace vexlo::sim {

namespace dev = vexlo::device;

namespace {

// Keeps the state of a simulated keyboard and offers it from two sides: ports opened with OpenPort
// receive its reports, while direct calls inspect or change its memory, press its keys and plan
// faults. The memory areas, port list, fault rules and request log share mutex_; methods ending in
// Locked leave locking to their caller, and the getters return copies. Outgoing reports pass
// through QueueLocked, which places them in the queue of each open port on the right node and
// wakes the waiting readers. Plug observers have a separate mutex and are called with neither lock
// held.
constexpr std::array<uint8_t, 19> kFactoryModes { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
    18, 20 };
constexpr std::size_t kKeyColourAreaSize = dev::kKeyColourPageSize * dev::kProfileCount;

// Reset lighting: mode 1, brightness 5, speed 2, direction 0, multicolour, white.
constexpr std::array<uint8_t, 8> kFactoryLighting { 1, 5, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF };
constexpr std::size_t kBrightnessOffset = 1;
constexpr uint8_t kMaxBrightness = 5;

// The subtraction is reached only when address is within the area, so it cannot wrap, while
// address + length could. In an area of 100, address 90 with length 20 fails since 20 > 10; length
// 0 at address 100 passes.
bool InRange(std::size_t address, std::size_t length, std::size_t areaSize)
{
    return address <= areaSize && length <= areaSize - address;
}

// Copies bytes into area at offset; false, copying nothing, when they do not fit.
bool CopyInto(std::vector<uint8_t>& area, std::size_t offset, std::span<const uint8_t> bytes)
{
    if (!InRange(offset, bytes.size(), area.size()))
        return false;
    std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// The `length` bytes of profile 0..2 in an area holding one block per profile at `stride`;
// empty for another profile.
std::vector<uint8_t> ProfileBlock(
    const std::vector<uint8_t>& area, int profile, std::size_t stride, std::size_t length)
{
    if (profile < 0 || profile >= dev::kProfileCount)
        return {};
    // The area must hold a full block for each profile, as nothing here checks its size. With
    // stride 512 and length 378, profile 2 gives bytes 1024 to 1401; the padding up to the next
    // block is left out.
    const auto begin = area.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(profile) * stride);
    return { begin, begin + static_cast<std::ptrdiff_t>(length) };
}

} // namespace

// ---- SimKeyboard: identity, ports, plugging --------------------------------------------

std::shared_ptr<SimKeyboard> SimKeyboard::Create(uint16_t vendorId, uint16_t productId)
{
    // The object has to be owned by a shared_ptr, because OpenPort calls shared_from_this.
    return std::shared_ptr<SimKeyboard>(new SimKeyboard(vendorId, productId));
}

// An id pair that matches no known model takes the keymap sizes of the last supported model, so
// the list of models must not be empty.
SimKeyboard::SimKeyboard(uint16_t vendorId, uint16_t productId)
    : vendorId_(vendorId)
    , productId_(productId)
    , keymapLength_(dev::FindKeyboardModel(vendorId, productId)
              ? dev::KeymapLengthOf(vendorId, productId)
              : dev::SupportedKeyboardModels().back().keymapLength)
    , keymapStride_(dev::FindKeyboardModel(vendorId, productId)
              ? dev::KeymapStrideOf(vendorId, productId)
              : dev::SupportedKeyboardModels().back().keymapStride)
    , reportedVendorId_(vendorId)
    , reportedProductId_(productId)
{
    // The block must have its size, version and macro capacity before ResetMemoryLocked, which
    // reads those bytes first and sizes the macro area from the capacity. No lock is needed, as no
    // other thread can have the object yet.
    status_.assign(dev::kStatusBlockSize, 0);
    status_[dev::kStatusFirmwareOffset] = kDefaultFirmwareVersion & 0xFF;
    status_[dev::kStatusFirmwareOffset + 1] = kDefaultFirmwareVersion >> 8;
    status_[dev::kStatusMacroCapacityOffset] = kDefaultMacroCapacityUnits;
    ResetMemoryLocked();
}

SimKeyboard::~SimKeyboard() = default;

void SimKeyboard::SetReportedIds(uint16_t vendorId, uint16_t productId)
{
    // Changes only what new connections report; the ids the keyboard was created with stay the
    // same.
    std::lock_guard lock(mutex_);
    reportedVendorId_ = vendorId;
    reportedProductId_ = productId;
}

uint16_t SimKeyboard::ReportedVendorId() const
{
    std::lock_guard lock(mutex_);
    return reportedVendorId_;
}

uint16_t SimKeyboard::ReportedProductId() const
{
    std::lock_guard lock(mutex_);
    return reportedProductId_;
}

std::span<const uint8_t> SimKeyboard::ReportDescriptor(SimInterface interface)
{
    return interface == SimInterface::Command ? CommandReportDescriptor() : EventReportDescriptor();
}

std::size_t SimKeyboard::NodeOf(SimInterface interface) const
{
    // The event interface is node 1 when there are two nodes. In all other cases the answer is 0,
    // so on a shared node reports of both interfaces reach the same ports.
    return interface == SimInterface::Event && NodeLayout() == SimNodeLayout::TwoNodes ? 1 : 0;
}

std::vector<uint8_t> SimKeyboard::NodeDescriptor(SimInterface interface) const
{
    if (NodeLayout() == SimNodeLayout::TwoNodes) {
        const auto bytes = ReportDescriptor(interface);
        return { bytes.begin(), bytes.end() };
    }
    // A shared node joins the two descriptors, consumer collection first: 25 + 27 = 52 bytes.
    // SimHidBackend lists the interfaces in the same order.
    const auto consumer = ReportDescriptor(SimInterface::Event);
    const auto vendor = ReportDescriptor(SimInterface::Command);
    std::vector<uint8_t> both(consumer.begin(), consumer.end());
    both.insert(both.end(), vendor.begin(), vendor.end());
    return both;
}

std::unique_ptr<SimPort> SimKeyboard::OpenPort(SimInterface interface, bool forwards)
{
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return nullptr;
    std::unique_ptr<SimPort> port(new SimPort(shared_from_this(), interface, NodeOf(interface), forwards));
    // The list holds a bare pointer while the caller owns the port, so the entry has to be gone
    // before the port is destroyed.
    ports_.push_back(port.get());
    return port;
}

void SimKeyboard::Unplug()
{
    {
        std::lock_guard lock(mutex_);
        // A second Unplug does nothing, so observers hear of each change once.
        if (!plugged_)
            return;
        plugged_ = false;
        // A transaction does not survive unplugging, but the memory areas do.
        inTransaction_ = false;
    }
    // As the kernel does, the entries go first and the open handles hang up after: whoever
    // looks again on a hang-up no longer finds the node.
    NotifyPlugObservers(false);
    {
        // The lock is taken afresh because the observers ran without it. No port can have been
        // added in between unless the keyboard was plugged in again, since OpenPort refuses while
        // plugged_ is false.
        std::lock_guard lock(mutex_);
        for (SimPort* port : ports_)
            port->CloseLocked();
    }
    // Wakes calls that are waiting for input, so that they can notice their port is closed.
    inputReady_.notify_all();
}

void SimKeyboard::Plug()
{
    {
        std::lock_guard lock(mutex_);
        if (plugged_)
            return;
        plugged_ = true;
    }
    // Called after the lock is released, so an observer can open a port at once. Ports closed by
    // Unplug are not reopened here.
    NotifyPlugObservers(true);
}

bool SimKeyboard::IsPlugged() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

int SimKeyboard::AddPlugObserver(PlugObserver observer)
{
    std::lock_guard lock(observerMutex_);
    const int id = nextObserverId_++;
    plugObservers_.emplace_back(id, std::move(observer));
    return id;
}

// Does not wait for a notification already under way: that one works from its own copy of the list
// and may still call the observer after this returns.
void SimKeyboard::RemovePlugObserver(int id)
{
    std::lock_guard lock(observerMutex_);
    std::erase_if(plugObservers_, [id](const auto& entry) { return entry.first == id; });
}

void SimKeyboard::NotifyPlugObservers(bool plugged)
{
    // The observers are copied and called without the lock, so one of them may add or remove
    // observers without blocking on observerMutex_ or disturbing the loop.
    std::vector<PlugObserver> observers;
    {
        std::lock_guard lock(observerMutex_);
        for (const auto& entry : plugObservers_)
            observers.push_back(entry.second);
    }
    for (const PlugObserver& observer : observers)
        observer(plugged);
}

// ---- Memory ----------------------------------------------------------------------------

void SimKeyboard::ResetMemoryLocked()
{
    // Firmware version and macro capacity belong to the keyboard, not to its settings.
    const uint8_t versionLow = status_[dev::kStatusFirmwareOffset];
    const uint8_t versionHigh = status_[dev::kStatusFirmwareOffset + 1];
    const uint8_t capacityUnits = status_[dev::kStatusMacroCapacityOffset];
    // Wipes the whole block, which is why the three bytes were saved first.
    status_.assign(dev::kStatusBlockSize, 0);
    status_[dev::kStatusFirmwareOffset] = versionLow;
    status_[dev::kStatusFirmwareOffset + 1] = versionHigh;
    status_[dev::kStatusActiveProfileOffset] = 0;
    status_[dev::kStatusMacroCapacityOffset] = capacityUnits;
    std::copy(kFactoryModes.begin(), kFactoryModes.end(), status_.begin() + dev::kStatusModeListOffset);

    params_.assign(kParameterAreaSize, 0);
    // The lighting records lie one after another at the start of the parameter area; the rest of
    // the area stays 0.
    for (int profile = 0; profile < dev::kProfileCount; ++profile)
        std::copy(kFactoryLighting.begin(), kFactoryLighting.end(),
            params_.begin() + static_cast<std::ptrdiff_t>(profile * dev::kLightingRecordSize));

    const keys::KeymapBuffer factory = keys::FactoryKeymap(keymapLength_);
    // Only the part this model uses is kept, so reads of the default keymap end at keymapLength_.
    factoryKeymap_.assign(factory.begin(), factory.begin() + keymapLength_);
    // Blocks are a stride apart, which may exceed the keymap length; the bytes between them stay
    // 0.
    keymaps_.assign(static_cast<std::size_t>(keymapStride_) * dev::kProfileCount, 0);
    for (int profile = 0; profile < dev::kProfileCount; ++profile)
        std::copy(factoryKeymap_.begin(), factoryKeymap_.end(),
            keymaps_.begin() + static_cast<std::ptrdiff_t>(profile * keymapStride_));

    macros_.assign(static_cast<std::size_t>(capacityUnits) * dev::kMacroCapacityUnit, 0);
    keyColours_.assign(kKeyColourAreaSize, 0);
    // A reset ends the transaction but leaves the ports, planned faults, request log and count of
    // writes outside a transaction alone.
    inTransaction_ = false;
}

void SimKeyboard::ResetMemory()
{
    std::lock_guard lock(mutex_);
    ResetMemoryLocked();
}

void SimKeyboard::SetFirmwareVersion(uint16_t version)
{
    std::lock_guard lock(mutex_);
    // Low byte first: version 0x0102 is stored as 0x02, 0x01.
    status_[dev::kStatusFirmwareOffset] = static_cast<uint8_t>(version & 0xFF);
    status_[dev::kStatusFirmwareOffset + 1] = static_cast<uint8_t>(version >> 8);
}

uint16_t SimKeyboard::FirmwareVersion() const
{
    std::lock_guard lock(mutex_);
    return static_cast<uint16_t>(
        status_[dev::kStatusFirmwareOffset] | (status_[dev::kStatusFirmwareOffset + 1] << 8));
}

void SimKeyboard::SetMacroCapacityUnits(uint8_t units)
{
    std::lock_guard lock(mutex_);
    status_[dev::kStatusMacroCapacityOffset] = units;
    // The area follows the capacity byte. Growing keeps the contents and adds zeros, shrinking
    // cuts the end off, and 0 units leave it empty.
    macros_.resize(static_cast<std::size_t>(units) * dev::kMacroCapacityUnit, 0);
}

uint32_t SimKeyboard::MacroCapacity() const
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(macros_.size());
}

void SimKeyboard::SetActiveProfile(int profile)
{
    // A profile out of range is ignored without notice.
    if (profile < 0 || profile >= dev::kProfileCount)
        return;
    std::lock_guard lock(mutex_);
    status_[dev::kStatusActiveProfileOffset] = static_cast<uint8_t>(profile);
}

int SimKeyboard::ActiveProfile() const
{
    std::lock_guard lock(mutex_);
    return status_[dev::kStatusActiveProfileOffset];
}

std::vector<uint8_t> SimKeyboard::StatusBlock() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

std::vector<uint8_t> SimKeyboard::ParameterArea() const
{
    std::lock_guard lock(mutex_);
    return params_;
}

std::vector<uint8_t> SimKeyboard::LightingRecord(int profile) const
{
    std::lock_guard lock(mutex_);
    return ProfileBlock(params_, profile, dev::kLightingRecordSize, dev::kLightingRecordSize);
}

std::vector<uint8_t> SimKeyboard::Keymap(int profile) const
{
    std::lock_guard lock(mutex_);
    return ProfileBlock(keymaps_, profile, keymapStride_, keymapLength_);
}

std::vector<uint8_t> SimKeyboard::FactoryKeymap() const
{
    std::lock_guard lock(mutex_);
    return factoryKeymap_;
}

std::vector<uint8_t> SimKeyboard::MacroArea() const
{
    std::lock_guard lock(mutex_);
    return macros_;
}

std::vector<uint8_t> SimKeyboard::KeyColours(int profile) const
{
    std::lock_guard lock(mutex_);
    return ProfileBlock(keyColours_, profile, dev::kKeyColourPageSize, dev::kKeyColourPageSize);
}

bool SimKeyboard::SetKeymap(int profile, std::span<const uint8_t> bytes)
{
    // Input longer than the keymap is refused, since it could run into the next profile's block.
    // Shorter input is taken, and the bytes after it keep their old values.
    if (profile < 0 || profile >= dev::kProfileCount || bytes.size() > keymapLength_)
        return false;
    std::lock_guard lock(mutex_);
    std::copy(
        bytes.begin(), bytes.end(), keymaps_.begin() + static_cast<std::ptrdiff_t>(profile * keymapStride_));
    return true;
}

bool SimKeyboard::SetMacroArea(std::size_t offset, std::span<const uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    return CopyInto(macros_, offset, bytes);
}

bool SimKeyboard::SetParameters(std::size_t offset, std::span<const uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    return CopyInto(params_, offset, bytes);
}

// Only the range is checked, not the values, so unlike the set-status command this can store an
// active profile that does not exist or overwrite the firmware's own bytes.
bool SimKeyboard::SetStatusBytes(std::size_t offset, std::span<const uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    return CopyInto(status_, offset, bytes);
}

void SimKeyboard::SetModeList(std::span<const uint8_t> codes)
{
    std::lock_guard lock(mutex_);
    const auto list = status_.begin() + dev::kStatusModeListOffset;
    // The list is cleared first, so a shorter one leaves no old codes behind; codes beyond the
    // list's size are dropped.
    std::fill(list, list + dev::kStatusModeListSize, 0);
    std::copy_n(codes.begin(), std::min(codes.size(), dev::kStatusModeListSize), list);
}

// ---- Keyboard-side actions ---------------------------------------------------------------

void SimKeyboard::SendEventLocked(uint16_t usage)
{
    // The usage goes out low byte first: 0x00E9 becomes 0xE9, 0x00 after the report id.
    QueueLocked(SimInterface::Event,
        { kEventReportId, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8) }, 0);
}

void SimKeyboard::PressProfileKey()
{
    std::lock_guard lock(mutex_);
    uint8_t& active = status_[dev::kStatusActiveProfileOffset];
    // Steps through the profiles and wraps from the last to 0. The event says only that the
    // profile changed, so a listener has to read the status block to learn which one is active.
    active = static_cast<uint8_t>((active + 1) % dev::kProfileCount);
    SendEventLocked(dev::kEventProfileChanged);
}

void SimKeyboard::PressLightingKey()
{
    std::lock_guard lock(mutex_);
    // SetStatusBytes can store any number here, so it is limited to the last profile to keep the
    // index below inside the parameter area.
    const int profile = std::min<int>(status_[dev::kStatusActiveProfileOffset], dev::kProfileCount - 1);
    uint8_t& brightness
        = params_[static_cast<std::size_t>(profile) * dev::kLightingRecordSize + kBrightnessOffset];
    // Goes up by one and wraps: 4 becomes 5, and 5 becomes 0.
    brightness = brightness >= kMaxBrightness ? 0 : static_cast<uint8_t>(brightness + 1);
    SendEventLocked(dev::kEventLightingChanged);
}

void SimKeyboard::SendEvent(uint16_t usage)
{
    std::lock_guard lock(mutex_);
    SendEventLocked(usage);
}

void SimKeyboard::SetMediaKeysDuringReplies(bool on)
{
    std::lock_guard lock(mutex_);
    mediaKeysDuringReplies_ = on;
}

void SimKeyboard::QueueLocked(
    SimInterface interface, std::vector<uint8_t> report, int extraDelayMs, const SimPort* origin)
{
    // Worked out once, so every port gets the report with the same due time. The latency applies
    // to events as well as replies; the extra delay comes from a Delay fault.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(latencyMs_ + extraDelayMs);
    const std::size_t node = NodeOf(interface);
    // The copies of one report in different ports carry the same serial.
    const uint64_t serial = nextSerial_++;
    for (SimPort* port : ports_) {
        if (port->node_ != node || port->closed_)
            continue;
        // Kept in order of arrival: a late reply lets later, punctual ones pass it.
        auto at = std::upper_bound(port->queue_.begin(), port->queue_.end(), due,
            [](const auto& time, const SimPort::Pending& p) { return time < p.due; });
        // A reply held back by 100 ms and an event queued 10 ms later with no delay end up with
        // the event in front. For equal due times upper_bound gives the place after the existing
        // entries, so they keep the order in which they were queued.
        port->queue_.insert(at, SimPort::Pending { due, report, serial, origin });
    }
    inputReady_.notify_all();
}

// ---- Faults and logs ---------------------------------------------------------------------

void SimKeyboard::DropReplies(int count, int skip)
{
    std::lock_guard lock(mutex_);
    // The values are kind, skip, count, delay, status and command. Command -1 matches every
    // request, and the rule goes behind those already planned.
    faults_.push_back({ FaultKind::Drop, skip, count, 0, 0, -1 });
}

void SimKeyboard::DelayReplies(int count, int delayMs, int skip)
{
    std::lock_guard lock(mutex_);
    faults_.push_back({ FaultKind::Delay, skip, count, delayMs, 0, -1 });
}

void SimKeyboard::FailReplies(int count, uint8_t status, int skip)
{
    std::lock_guard lock(mutex_);
    faults_.push_back({ FaultKind::Status, skip, count, 0, status, -1 });
}

void SimKeyboard::FailCommand(uint8_t command, int count, uint8_t status)
{
    std::lock_guard lock(mutex_);
    // Tied to one command: other requests neither trigger this rule nor use up its count.
    faults_.push_back({ FaultKind::Status, 0, count, 0, status, command });
}

void SimKeyboard::FailWrites(int count)
{
    std::lock_guard lock(mutex_);
    // Replaces the earlier number instead of adding to it.
    failWrites_ = count;
}

void SimKeyboard::SetLatencyMs(int ms)
{
    std::lock_guard lock(mutex_);
    // A negative latency counts as 0. Reports already queued keep their due times.
    latencyMs_ = std::max(0, ms);
}

void SimKeyboard::ClearFaults()
{
    std::lock_guard lock(mutex_);
    // Removes the planned rules, but a reply that is already queued late stays late, and the media
    // key setting is left as it is.
    faults_.clear();
    failWrites_ = 0;
    latencyMs_ = 0;
}

void SimKeyboard::SetRecordRequests(bool record)
{
    std::lock_guard lock(mutex_);
    // Switching this does not empty the log; ClearRequests does that.
    recordRequests_ = record;
}

std::size_t SimKeyboard::SleepingCalls() const
{
    std::lock_guard lock(mutex_);
    return sleepingCalls_;
}

std::vector<std::vector<uint8_t>> SimKeyboard::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t SimKeyboard::RequestCount() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

void SimKeyboard::ClearRequests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

std::size_t SimKeyboard::WritesOutsideTransaction() const
{
    std::lock_guard lock(mutex_);
    // Counts accepted writes made without an open transaction. Set-status commands are not among
    // them, and ClearRequests does not reset the number.
    return writesOutsideTransaction_;
}

bool SimKeyboard::InTransaction() const
{
    std::lock_guard lock(mutex_);
    return inTransaction_;
}

} // namespace vexlo::sim
