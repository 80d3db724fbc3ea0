// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandProtocol.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexlo::devtest {

// Command, length and address of one request as the keyboard received it.
struct Sent {
    uint8_t command;
    uint8_t length;
    uint16_t address;
    bool operator==(const Sent&) const = default;
};

// A DeviceLink whose command interface is open on a simulated keyboard, as after an attach.
class SimLinkFixture : public ::testing::Test {
protected:
    void Attach(
        uint16_t vendorId = device::kModel5004.vendorId, uint16_t productId = device::kModel5004.productId)
    {
        keyboard = sim::SimKeyboard::Create(vendorId, productId);
        backend = std::make_unique<sim::SimHidBackend>(keyboard);
        link = std::make_unique<device::DeviceLink>(*backend);
        ASSERT_TRUE(link->CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
        link->SetKeyboardModel(vendorId, productId);
        link->SetKeyboardConnected(true);
        keyboard->ClearRequests();
    }

    void SetUp() override { Attach(); }

    // Command, length and address of every request the keyboard received.
    std::vector<Sent> SentRequests() const
    {
        std::vector<Sent> sent;
        for (const std::vector<uint8_t>& r : keyboard->Requests())
            sent.push_back({ r.at(3), r.at(4), static_cast<uint16_t>(r.at(5) | (r.at(6) << 8)) });
        return sent;
    }

    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<sim::SimHidBackend> backend;
    std::unique_ptr<device::DeviceLink> link;
};

inline std::vector<uint8_t> Pattern(std::size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

} // namespace vexlo::devtest
