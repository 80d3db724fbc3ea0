// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandStatus.h"
#include "device/Commands.h"
#include "device/HidDevice.h"
#include "device/KeyboardModels.h"
#include "device/KnownMemory.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace vexlo::device {

// Why the last scan for the keyboard attached none. The path is the interface the reason
// was met on (empty for Absent).
struct ScanFailure {
    OpenFailure reason = OpenFailure::None; // None after an attach
    std::string path;
    // For NotSupported on a keyboard with the right ids: what its interfaces offer instead of
    // the expected command interface, in words; empty otherwise.
    std::string found;
    bool operator==(const ScanFailure&) const = default;
};

class DeviceLink;

// Asked before the keyboard's memory may change, so that what it holds can be kept first.
class WriteGuard {
public:
    virtual ~WriteGuard() = default;
    // Called on the exchanging thread, holding the keyboard, before a memory transaction
    // opens and before each writing request. mayRead: the guard may read the keyboard through
    // link now (false inside an open transaction). Returns false to refuse the writes: a
    // refused writing request is not sent. May block for reads and a file write.
    virtual bool AllowWrites(DeviceLink& link, bool mayRead) = 0;
};

// Everything the program keeps about the link to the keyboard: the command interface
// (CommandDevice), the lock around its use (DeviceIoLock), the presence flag
// (KeyboardConnected), the attached model's sizes, the active-profile cache, the factory key
// map and the macro capacity. Created once at start-up and passed by reference; tests make
// as many as they need. The flags and sizes may be read from any thread.
class DeviceLink {
public:
    // Holds the command interface for a scope (see AcquireInterface). When it cannot be
    // taken, Status() is kCommandBusy and the exchange observer has been told so with
    // `request`, which was not sent.
    class Hold {
    public:
        Hold(DeviceLink& link, std::span<const uint8_t> request);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        CommandStatus Status() const { return status_; }
        // Leaves the interface held after the scope, until EndTransaction on this thread.
        void KeepUntilTransactionEnd();

    private:
        DeviceLink& link_;
        CommandStatus status_;
        bool kept_ = false;
    };

    explicit DeviceLink(HidBackend& backend);
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    HidBackend& Backend() { return backend_; }
    CHidDevice& CommandDevice() { return commandDevice_; }

    // Takes the command interface for the calling thread: DeviceIoLock (re-entrant: held for
    // each exchange from its write until its read has ended, across a chunked transfer and
    // from CMD_BEGIN to CMD_END) and, on the outermost take, the node's lock that other
    // programs honour. Waits at most waitMs in all. Returns kCommandOk, or kCommandBusy with
    // nothing held (BusyHolder then names the other program when it can be known). Every
    // kCommandOk is ended by one ReleaseInterface on the same thread.
    CommandStatus AcquireInterface(int waitMs);
    void ReleaseInterface();
    // How long an exchange waits for the interface; kInterfaceWaitMs unless set.
    int InterfaceWaitMs() const { return interfaceWaitMs_.load(); }
    void SetInterfaceWaitMs(int ms) { interfaceWaitMs_.store(ms); }
    // The program that held the interface when a wait last gave up; empty when unknown.
    std::string BusyHolder() const;
    // The machine goes to sleep (true) or woke up (false). Pausing waits (at most
    // InterfaceWaitMs) until a hold of another thread in flight has ended; from then on every
    // new exchange is refused at once with kCommandBusy, so nothing reaches the keyboard until
    // the pause ends.
    void SetPaused(bool paused);
    bool Paused() const;
    // Ends the hold a transaction kept (Hold::KeepUntilTransactionEnd) when the calling
    // thread has one; does nothing otherwise.
    void EndTransaction();

    // Why the presence scan found no keyboard to attach (kept by the presence monitor).
    ScanFailure LastScanFailure() const;
    void SetLastScanFailure(ScanFailure failure);

    bool KeyboardConnected() const { return keyboardConnected_.load(); }
    // A change (attach or removal) also forgets what was known about the keyboard.
    void SetKeyboardConnected(bool connected);

    // What this program knows the keyboard holds. Forgotten on attach and removal, and when
    // a take of the interface finds that another program wrote that area since this one's
    // last turn.
    KnownMemory& Known() { return known_; }
    // Marks the calling thread's hold as one that sent this command: when it writes, the
    // change counter of its area beside the node's lock moves when the outermost hold ends.
    // Call with the interface held (ExchangeReport does for every request).
    void NoteRequest(uint8_t command);
    // How many takes of the interface found the change counter of area moved by another
    // program since this one's last turn. A move of Settings also cleared ActiveProfileCache.
    // Any thread.
    uint64_t OtherWriterTurns(ChangeArea area) const;
    // Takes the interface for a moment (waiting at most waitMs) to look at the change
    // counters, and returns OtherWriterTurns(area); nullopt when it could not be taken.
    // Sends nothing. Blocks.
    std::optional<uint64_t> LookForOtherWriters(ChangeArea area, int waitMs);
    // The file of the change counters of the attached keyboard; empty when none is kept.
    std::string ChangeCountPath() const { return commandDevice_.ChangeCountPath(); }

    // Sizes of the attached model; 378 / 378 until a model is set.
    uint32_t KeymapLength() const { return keymapLength_.load(); }
    uint32_t KeymapStride() const { return keymapStride_.load(); }
    // Takes the sizes of the model with these ids (unknown ids: 384 / 512, as for the
    // second model, which is what the presence scan does for anything but the first).
    void SetKeyboardModel(uint16_t vendorId, uint16_t productId);
    void SetKeymapSizes(uint32_t length, uint32_t stride);

    // The keyboard's active profile 0..2, or -1 when unknown.
    int ActiveProfileCache() const { return activeProfileCache_.load(); }
    void SetActiveProfileCache(int profile) { activeProfileCache_.store(profile); }

    // The factory key map of the attached keyboard: the first KeymapLength bytes are
    // meaningful, the rest is zero. All zero until the owner seeds it with the built-in block
    // or an attach reads the keyboard's.
    std::array<uint8_t, kKeymapBufferSize> DefaultKeymap() const;
    void SetDefaultKeymap(std::span<const uint8_t, kKeymapBufferSize> keymap);
    // Sets the key map only while none has been set or seeded yet, so that a seed never
    // replaces a map read from a keyboard. Returns whether it did.
    bool SeedDefaultKeymap(std::span<const uint8_t, kKeymapBufferSize> keymap);

    // Size of the keyboard's macro area in bytes (status byte 11 x 128); 0 until read.
    uint32_t MacroCapacity() const { return macroCapacity_.load(); }
    void SetMacroCapacity(uint32_t bytes) { macroCapacity_.store(bytes); }

    // The guard asked before writes (null: none). It must outlive its use; set it before
    // exchanges start.
    void SetWriteGuard(WriteGuard* guard) { writeGuard_.store(guard); }
    // For an exchange about to send `command`, with the interface held: asks the guard before
    // CMD_BEGIN (its answer is kept by the guard; reads go on) and before a writing command.
    // Returns false only when a writing command must not be sent.
    bool GuardAllows(uint8_t command);

    // Optional observer of every exchange (request frame, reply or empty, result); called on
    // the exchanging thread after DeviceIoLock has been released. For tracing tools.
    using ExchangeObserver
        = std::function<void(std::span<const uint8_t> request, std::span<const uint8_t> reply, int result)>;
    void SetExchangeObserver(ExchangeObserver observer);
    void NotifyExchange(std::span<const uint8_t> request, std::span<const uint8_t> reply, int result) const;

private:
    // The outermost take and release of the interface: the change counters are read, and
    // moved where this turn wrote. Only the thread that holds the interface calls them.
    void BeginTurn();
    void EndTurn();

    HidBackend& backend_;
    CHidDevice commandDevice_;
    // DeviceIoLock: the thread that holds the interface and how often it took it.
    mutable std::mutex ioMutex_;
    std::condition_variable ioFree_;
    std::thread::id ioOwner_;
    int holdDepth_ = 0;
    bool paused_ = false; // guarded by ioMutex_
    int transactionDepth_ = 0; // touched only by the thread that holds the interface
    std::atomic<std::thread::id> transactionOwner_ {};
    std::atomic<int> interfaceWaitMs_ { kInterfaceWaitMs };
    std::atomic<bool> keyboardConnected_ { false };
    KnownMemory known_;
    // The change counters as this program last saw or left them; touched by the holder only.
    std::array<bool, kChangeAreaCount> wroteThisTurn_ {};
    bool countsSeen_ = false;
    ChangeCounts lastCounts_ {};
    std::atomic<bool> forgetCounts_ { false };
    std::array<std::atomic<uint64_t>, kChangeAreaCount> otherWriterTurns_ {};
    std::atomic<uint32_t> keymapLength_ { kInitialKeymapLength };
    std::atomic<uint32_t> keymapStride_ { kInitialKeymapStride };
    std::atomic<int> activeProfileCache_ { -1 };
    std::atomic<uint32_t> macroCapacity_ { 0 };
    mutable std::mutex dataMutex_;
    std::array<uint8_t, kKeymapBufferSize> defaultKeymap_ {};
    bool defaultKeymapSet_ = false;
    ExchangeObserver observer_;
    std::atomic<WriteGuard*> writeGuard_ { nullptr };
    std::string busyHolder_;
    ScanFailure scanFailure_;
};

} // namespace vexlo::device
