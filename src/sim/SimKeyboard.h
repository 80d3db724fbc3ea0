// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "device/KeyboardIds.h"
#include "sim/SimPort.h"

namespace vexlo::sim {

// A model of the keyboard's firmware: its memory areas, the command handling with report-id,
// checksum and bounds checks, status 0 / 0xFE / 0xFF replies, the keyboard-side actions that
// send event reports, and injectable faults. Thread-safe: one model serves the in-process
// backend and the hidraw tree server alike. Always held by shared_ptr (ports refer to it).
//
// Refusals: a report whose id is not 4 or that is shorter than 8 bytes is ignored (no
// reply); a bad checksum or an unknown command is answered 0xFF; a length or address outside
// the addressed area, or a bad value, is answered 0xFE. A refused request changes nothing.
class SimKeyboard : public std::enable_shared_from_this<SimKeyboard> {
public:
    static constexpr uint8_t kStatusOk = 0x00;
    static constexpr uint8_t kStatusRejected = 0xFE; // out of range, bad value
    static constexpr uint8_t kStatusInvalid = 0xFF; // bad checksum, unknown command
    static constexpr uint8_t kEventReportId = 3;
    static constexpr std::size_t kEventReportSize = 3; // id + one 16-bit usage
    static constexpr std::size_t kParameterAreaSize = 256;
    static constexpr uint8_t kDefaultMacroCapacityUnits = 128; // 16 KiB
    static constexpr uint16_t kDefaultFirmwareVersion = 0x0108;
    static constexpr uint16_t kMediaKeyUsage = 0x00CD; // Play/Pause on the consumer page

    // A keyboard of one of the two models (vendor, product); other ids are allowed and get the
    // larger layout. Memory starts in its factory state.
    static std::shared_ptr<SimKeyboard> Create(
        uint16_t vendorId = device::kModel5004.vendorId, uint16_t productId = device::kModel5004.productId);
    ~SimKeyboard();

    uint16_t VendorId() const { return vendorId_; }
    uint16_t ProductId() const { return productId_; }
    uint32_t KeymapLength() const { return keymapLength_; }
    uint32_t KeymapStride() const { return keymapStride_; }

    // Ids the interfaces report when opened; by default the model's ids. Lets a test build a
    // device whose path names one keyboard and whose attributes another.
    void SetReportedIds(uint16_t vendorId, uint16_t productId);
    uint16_t ReportedVendorId() const;
    uint16_t ReportedProductId() const;

    // Raw HID report descriptors of the two collections.
    static std::span<const uint8_t> ReportDescriptor(SimInterface interface);

    // How the collections reach the host: on two nodes (the default) or on one. Set it before
    // the keyboard is served or opened.
    void SetNodeLayout(SimNodeLayout layout) { layout_.store(layout); }
    SimNodeLayout NodeLayout() const { return layout_.load(); }
    // The node an interface is on: 0 for the command collection, 1 for the consumer
    // collection when it has a node of its own.
    std::size_t NodeOf(SimInterface interface) const;
    // The report descriptor of the node an interface is on; with one node the consumer
    // collection's followed by the vendor collection's.
    std::vector<uint8_t> NodeDescriptor(SimInterface interface) const;

    // Opens a port on the node of an interface; nullptr while unplugged. forwards: see SimPort.
    std::unique_ptr<SimPort> OpenPort(SimInterface interface, bool forwards = false);

    // Unplug closes every port and makes new opens fail; the memory is kept. Plug brings the
    // keyboard back. Observers are told (without the lock held) after each change.
    void Unplug();
    void Plug();
    bool IsPlugged() const;
    using PlugObserver = std::function<void(bool plugged)>;
    int AddPlugObserver(PlugObserver observer); // returns an id for RemovePlugObserver
    void RemovePlugObserver(int id);

    // Settable identity and memory figures.
    void SetFirmwareVersion(uint16_t version);
    uint16_t FirmwareVersion() const;
    void SetMacroCapacityUnits(uint8_t units); // macro area = units x 128 bytes; resizes it
    uint32_t MacroCapacity() const;
    void SetActiveProfile(int profile); // 0..2; no event
    int ActiveProfile() const;

    // Memory as the keyboard holds it (copies).
    std::vector<uint8_t> StatusBlock() const;
    std::vector<uint8_t> ParameterArea() const;
    std::vector<uint8_t> LightingRecord(int profile) const;
    std::vector<uint8_t> Keymap(int profile) const; // KeymapLength bytes
    std::vector<uint8_t> FactoryKeymap() const; // KeymapLength bytes
    std::vector<uint8_t> MacroArea() const; // MacroCapacity bytes
    std::vector<uint8_t> KeyColours(int profile) const; // 512 bytes
    // Replaces bytes of an area from offset on; false (nothing changed) when out of range.
    bool SetKeymap(int profile, std::span<const uint8_t> bytes);
    bool SetMacroArea(std::size_t offset, std::span<const uint8_t> bytes);
    bool SetParameters(std::size_t offset, std::span<const uint8_t> bytes);
    void SetModeList(std::span<const uint8_t> codes); // at most 32 codes, rest cleared
    // Raw bytes of the status block, unchecked: lets a test model a keyboard that reports
    // nonsense (an active profile of 7, say).
    bool SetStatusBytes(std::size_t offset, std::span<const uint8_t> bytes);
    // Everything back to the factory state (faults and logs are not touched).
    void ResetMemory();

    // Keyboard-side actions; each sends an event report on the event interface.
    void PressProfileKey(); // next profile (0 -> 1 -> 2 -> 0), event 0x0402
    void PressLightingKey(); // active profile's brightness one step (5 -> 0), event 0x0401
    void SendEvent(uint16_t usage);
    // While on, a media key (kMediaKeyUsage) is pressed just before every reply is sent and
    // released just after, as a user pressing media keys while a program talks to it.
    void SetMediaKeysDuringReplies(bool on);

    // Fault injection. Each applies to the next `count` requests that reach command
    // handling, after `skip` such requests have passed untouched.
    void DropReplies(int count, int skip = 0); // handled, reply lost
    void DelayReplies(int count, int delayMs, int skip = 0); // handled, reply late
    void FailReplies(int count, uint8_t status, int skip = 0); // not handled, status answered
    // The same for the next `count` requests of this command only; others pass untouched.
    void FailCommand(uint8_t command, int count, uint8_t status);
    void FailWrites(int count); // Write returns false
    void SetLatencyMs(int ms); // every input report becomes due this long after it is made
    void ClearFaults();

    // Log of the output reports received (also refused and failed ones), for tests.
    void SetRecordRequests(bool record);
    std::vector<std::vector<uint8_t>> Requests() const;
    std::size_t RequestCount() const;
    void ClearRequests();
    // Memory writes (params, key maps, macros, key colours) made outside CMD_BEGIN..CMD_END.
    std::size_t WritesOutsideTransaction() const;
    bool InTransaction() const;
    // Read and Lock calls of its ports that sleep now, waiting for input or for the node's
    // lock: a test's witness that a call blocks before it is woken.
    std::size_t SleepingCalls() const;

    // Keeps or restores the whole memory in a file. Load checks the file (magic, model, sizes)
    // and changes nothing when it is damaged or of another model; both return false on failure.
    bool SaveState(const std::string& path) const;
    bool LoadState(const std::string& path);
    std::vector<uint8_t> SerializeState() const;
    bool DeserializeState(std::span<const uint8_t> bytes);

private:
    friend class SimPort;
    enum class FaultKind : uint8_t { Drop, Delay, Status };
    struct Fault {
        FaultKind kind;
        int skip;
        int count;
        int delayMs;
        uint8_t status;
        int command = -1; // only requests of this command count; -1: every request
    };
    SimKeyboard(uint16_t vendorId, uint16_t productId);

    void ResetMemoryLocked();
    void HandleRequestLocked(std::span<const uint8_t> report, const SimPort* origin);
    void QueueLocked(SimInterface interface, std::vector<uint8_t> report, int extraDelayMs,
        const SimPort* origin = nullptr);
    void SendEventLocked(uint16_t usage);
    void NotifyPlugObservers(bool plugged);
    uint8_t ExecuteLocked(uint8_t command, uint8_t length, uint16_t address, std::span<const uint8_t> data,
        std::span<uint8_t> replyData);

    const uint16_t vendorId_;
    const uint16_t productId_;
    const uint32_t keymapLength_;
    const uint32_t keymapStride_;

    std::atomic<SimNodeLayout> layout_ { SimNodeLayout::TwoNodes };
    mutable std::mutex mutex_;
    std::condition_variable inputReady_; // new input, a port forwarded or closed, a lock freed
    std::vector<SimPort*> ports_;
    SimPort* nodeLockOwner_[2] = { nullptr, nullptr };
    std::size_t sleepingCalls_ = 0;
    uint64_t nextSerial_ = 1;
    bool mediaKeysDuringReplies_ = false;
    bool plugged_ = true;
    uint16_t reportedVendorId_;
    uint16_t reportedProductId_;

    std::vector<uint8_t> status_;
    std::vector<uint8_t> params_;
    std::vector<uint8_t> keymaps_;
    std::vector<uint8_t> factoryKeymap_;
    std::vector<uint8_t> macros_;
    std::vector<uint8_t> keyColours_;
    bool inTransaction_ = false;
    std::size_t writesOutsideTransaction_ = 0;

    std::vector<Fault> faults_;
    int failWrites_ = 0;
    int latencyMs_ = 0;
    bool recordRequests_ = true;
    std::vector<std::vector<uint8_t>> requests_;

    std::mutex observerMutex_;
    std::vector<std::pair<int, PlugObserver>> plugObservers_;
    int nextObserverId_ = 1;
};

} // namespace vexlo::sim
