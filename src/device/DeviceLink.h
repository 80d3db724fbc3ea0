#pragma once

#include "device/Commands.h"
#include "device/HidDevice.h"
#include "device/KeyboardModels.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

namespace vexlo::device {

// Everything the program keeps about the link to the keyboard: the command interface
// (CommandDevice), the lock around its reads and writes (DeviceIoLock), the presence flag
// (KeyboardConnected), the attached model's sizes, the active-profile cache, the factory key
// map and the macro capacity. Created once at start-up and passed by reference; tests make
// as many as they need. The flags and sizes may be read from any thread.
class DeviceLink {
public:
    explicit DeviceLink(HidBackend& backend);
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    HidBackend& Backend() { return backend_; }
    CHidDevice& CommandDevice() { return commandDevice_; }
    // Held for each exchange from its write until its read has ended; never held while
    // calling out of the protocol code.
    std::mutex& DeviceIoLock() { return deviceIoLock_; }

    bool KeyboardConnected() const { return keyboardConnected_.load(); }
    void SetKeyboardConnected(bool connected) { keyboardConnected_.store(connected); }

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

    // Optional observer of every exchange (request frame, reply or empty, result); called on
    // the exchanging thread after DeviceIoLock has been released. For tracing tools.
    using ExchangeObserver
        = std::function<void(std::span<const uint8_t> request, std::span<const uint8_t> reply, int result)>;
    void SetExchangeObserver(ExchangeObserver observer);
    void NotifyExchange(std::span<const uint8_t> request, std::span<const uint8_t> reply, int result) const;

private:
    HidBackend& backend_;
    CHidDevice commandDevice_;
    std::mutex deviceIoLock_;
    std::atomic<bool> keyboardConnected_ { false };
    std::atomic<uint32_t> keymapLength_ { kInitialKeymapLength };
    std::atomic<uint32_t> keymapStride_ { kInitialKeymapStride };
    std::atomic<int> activeProfileCache_ { -1 };
    std::atomic<uint32_t> macroCapacity_ { 0 };
    mutable std::mutex dataMutex_;
    std::array<uint8_t, kKeymapBufferSize> defaultKeymap_ {};
    bool defaultKeymapSet_ = false;
    ExchangeObserver observer_;
};

} // namespace vexlo::device
