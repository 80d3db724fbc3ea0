// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/DeviceLink.h"

#include "device/Deadline.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vexlo::device {

DeviceLink::Hold::Hold(DeviceLink& link, std::span<const uint8_t> request)
    : link_(link)
    , status_(link.AcquireInterface(link.InterfaceWaitMs()))
{
    if (status_ != kCommandOk)
        link.NotifyExchange(request, {}, status_);
}

DeviceLink::Hold::~Hold()
{
    if (status_ == kCommandOk && !kept_)
        link_.ReleaseInterface();
}

void DeviceLink::Hold::KeepUntilTransactionEnd()
{
    if (status_ != kCommandOk || kept_)
        return;
    kept_ = true;
    ++link_.transactionDepth_;
    link_.transactionOwner_.store(std::this_thread::get_id());
}

DeviceLink::DeviceLink(HidBackend& backend)
    : backend_(backend)
    , commandDevice_(backend)
{
}

CommandStatus DeviceLink::AcquireInterface(int waitMs)
{
    const Deadline deadline(waitMs);
    const std::thread::id self = std::this_thread::get_id();
    {
        std::unique_lock lock(ioMutex_);
        if (ioOwner_ == self) {
            ++holdDepth_;
            return kCommandOk;
        }
        if (paused_)
            return kCommandBusy;
        const auto free = [this] { return ioOwner_ == std::thread::id(); };
        if (deadline.Unlimited()) {
            ioFree_.wait(lock, free);
        } else if (!ioFree_.wait_until(lock, deadline.When(), free)) {
            // Another thread of this program kept it for the whole wait.
            std::lock_guard data(dataMutex_);
            busyHolder_.clear();
            return kCommandBusy;
        }
        if (paused_) {
            ioFree_.notify_one();
            return kCommandBusy;
        }
        ioOwner_ = self;
        holdDepth_ = 1;
    }
    std::string holder;
    if (commandDevice_.LockExclusive(deadline.RemainingMs(), &holder) == LockResult::Busy) {
        {
            std::lock_guard lock(ioMutex_);
            ioOwner_ = std::thread::id();
            holdDepth_ = 0;
        }
        ioFree_.notify_one();
        std::lock_guard data(dataMutex_);
        busyHolder_ = std::move(holder);
        return kCommandBusy;
    }
    // No lock (nothing open, or a node without one) is no reason to refuse: the exchange
    // then fails or succeeds by itself.
    BeginTurn();
    return kCommandOk;
}

namespace {

std::optional<ChangeArea> AreaWritten(uint8_t command)
{
    switch (command) {
    case CMD_SET_STATUS:
    case CMD_WRITE_PARAMS:
        return ChangeArea::Settings;
    case CMD_WRITE_KEYMAP:
    case CMD_WRITE_MACROS:
        return ChangeArea::Assignments;
    case CMD_WRITE_KEY_COLOURS:
        return ChangeArea::KeyColours;
    default:
        return std::nullopt;
    }
}

} // namespace

void DeviceLink::NoteRequest(uint8_t command)
{
    if (const std::optional<ChangeArea> area = AreaWritten(command))
        wroteThisTurn_[std::size_t(*area)] = true;
}

uint64_t DeviceLink::OtherWriterTurns(ChangeArea area) const
{
    return otherWriterTurns_[std::size_t(area)].load();
}

void DeviceLink::BeginTurn()
{
    wroteThisTurn_ = {};
    if (forgetCounts_.exchange(false))
        countsSeen_ = false;
    const std::optional<ChangeCounts> counts = commandDevice_.ReadChangeCounts();
    if (!counts) {
        // Without counters nobody can tell what happened since the last turn.
        known_.ForgetAll();
        countsSeen_ = false;
        return;
    }
    for (std::size_t area = 0; countsSeen_ && area < kChangeAreaCount; ++area) {
        if ((*counts)[area] == lastCounts_[area])
            continue;
        if (ChangeArea(area) == ChangeArea::Settings) {
            known_.Forget(KnownMemory::Area::Parameters, 0, kLightingRecordSize * kProfileCount);
            activeProfileCache_.store(-1);
        } else if (ChangeArea(area) == ChangeArea::KeyColours) {
            known_.Forget(KnownMemory::Area::KeyColours, 0, kKeyColourPageSize * kProfileCount);
        }
        otherWriterTurns_[area].fetch_add(1);
    }
    countsSeen_ = true;
    lastCounts_ = *counts;
}

void DeviceLink::EndTurn()
{
    const std::array<bool, kChangeAreaCount> wrote = std::exchange(wroteThisTurn_, {});
    if (std::find(wrote.begin(), wrote.end(), true) == wrote.end())
        return;
    std::optional<ChangeCounts> counts = commandDevice_.ReadChangeCounts();
    if (counts) {
        for (std::size_t area = 0; area < kChangeAreaCount; ++area)
            (*counts)[area] += wrote[area] ? 1 : 0;
    }
    if (counts && commandDevice_.StoreChangeCounts(*counts)) {
        lastCounts_ = *counts;
        countsSeen_ = true;
    } else {
        countsSeen_ = false;
    }
}

std::optional<uint64_t> DeviceLink::LookForOtherWriters(ChangeArea area, int waitMs)
{
    if (AcquireInterface(waitMs) != kCommandOk)
        return std::nullopt;
    ReleaseInterface();
    return OtherWriterTurns(area);
}

void DeviceLink::SetKeyboardConnected(bool connected)
{
    if (keyboardConnected_.exchange(connected) == connected)
        return;
    known_.ForgetAll();
    forgetCounts_.store(true);
}

void DeviceLink::SetPaused(bool paused)
{
    std::unique_lock lock(ioMutex_);
    // Nothing new starts from here; the hold in flight (of another thread: the calling
    // thread's own is not in flight behind its back) runs to its end, waited for as long as
    // an exchange waits for the interface (a holder that waits for the caller must not
    // block it for good).
    paused_ = paused;
    if (paused && ioOwner_ != std::this_thread::get_id())
        ioFree_.wait_for(lock, std::chrono::milliseconds(interfaceWaitMs_.load()),
            [this] { return ioOwner_ == std::thread::id(); });
}

bool DeviceLink::Paused() const
{
    std::lock_guard lock(ioMutex_);
    return paused_;
}

void DeviceLink::ReleaseInterface()
{
    {
        std::lock_guard lock(ioMutex_);
        if (ioOwner_ != std::this_thread::get_id() || --holdDepth_ > 0)
            return;
    }
    EndTurn();
    // The node's lock goes first: the next thread of this program takes it on the same
    // descriptor, and unlocking after that would undo its take.
    commandDevice_.UnlockExclusive();
    {
        std::lock_guard lock(ioMutex_);
        ioOwner_ = std::thread::id();
    }
    ioFree_.notify_one();
}

void DeviceLink::EndTransaction()
{
    // Only the thread that kept the interface may see itself as the owner here, and that
    // thread still holds the interface, so the depth is its own.
    if (transactionOwner_.load() != std::this_thread::get_id())
        return;
    if (--transactionDepth_ == 0)
        transactionOwner_.store(std::thread::id());
    ReleaseInterface();
}

bool DeviceLink::GuardAllows(uint8_t command)
{
    WriteGuard* guard = writeGuard_.load();
    if (!guard)
        return true;
    const bool inTransaction = transactionOwner_.load() == std::this_thread::get_id();
    if (command == CMD_BEGIN) {
        // CmdBegin has kept the interface for its transaction, but the keyboard has not seen
        // it open yet: the guard may still read, in transactions of its own, before it does.
        guard->AllowWrites(*this, transactionDepth_ <= 1);
        return true;
    }
    return !IsWritingCommand(command) || guard->AllowWrites(*this, !inTransaction);
}

std::string DeviceLink::BusyHolder() const
{
    std::lock_guard lock(dataMutex_);
    return busyHolder_;
}

ScanFailure DeviceLink::LastScanFailure() const
{
    std::lock_guard lock(dataMutex_);
    return scanFailure_;
}

void DeviceLink::SetLastScanFailure(ScanFailure failure)
{
    std::lock_guard lock(dataMutex_);
    scanFailure_ = std::move(failure);
}

void DeviceLink::SetKeyboardModel(uint16_t vendorId, uint16_t productId)
{
    if (const KeyboardModel* model = FindKeyboardModel(vendorId, productId)) {
        SetKeymapSizes(model->keymapLength, model->keymapStride);
        return;
    }
    const KeyboardModel& larger = SupportedKeyboardModels().back();
    SetKeymapSizes(larger.keymapLength, larger.keymapStride);
}

void DeviceLink::SetKeymapSizes(uint32_t length, uint32_t stride)
{
    keymapLength_.store(std::min<uint32_t>(length, kKeymapBufferSize));
    keymapStride_.store(stride);
}

std::array<uint8_t, kKeymapBufferSize> DeviceLink::DefaultKeymap() const
{
    std::lock_guard lock(dataMutex_);
    return defaultKeymap_;
}

void DeviceLink::SetDefaultKeymap(std::span<const uint8_t, kKeymapBufferSize> keymap)
{
    std::lock_guard lock(dataMutex_);
    std::copy(keymap.begin(), keymap.end(), defaultKeymap_.begin());
    defaultKeymapSet_ = true;
}

bool DeviceLink::SeedDefaultKeymap(std::span<const uint8_t, kKeymapBufferSize> keymap)
{
    std::lock_guard lock(dataMutex_);
    if (defaultKeymapSet_)
        return false;
    std::copy(keymap.begin(), keymap.end(), defaultKeymap_.begin());
    defaultKeymapSet_ = true;
    return true;
}

void DeviceLink::SetExchangeObserver(ExchangeObserver observer)
{
    std::lock_guard lock(dataMutex_);
    observer_ = std::move(observer);
}

void DeviceLink::NotifyExchange(
    std::span<const uint8_t> request, std::span<const uint8_t> reply, int result) const
{
    ExchangeObserver observer;
    {
        std::lock_guard lock(dataMutex_);
        if (!observer_)
            return;
        observer = observer_;
    }
    observer(request, reply, result);
}

} // namespace vexlo::device
