// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/KeyboardIds.h"
#include "device/hidraw/HidrawBackend.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vexlo::test {

// A temporary folder holding a served hidraw tree with one simulated keyboard, and the real
// hidraw backend pointed at it. Entries can be adjusted before Serve().
class HidrawTestTree {
public:
    explicit HidrawTestTree(
        uint16_t vendorId = device::kModel5004.vendorId, uint16_t productId = device::kModel5004.productId)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-hidraw-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot make a temporary folder";
        root = pattern;
        keyboard = sim::SimKeyboard::Create(vendorId, productId);
        tree = std::make_unique<sim::SimHidrawTree>(root);
        tree->AddKeyboard(keyboard);
        backend = device::hidraw::MakeHidrawBackend(root);
    }
    ~HidrawTestTree()
    {
        tree->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void Serve()
    {
        std::string error;
        ASSERT_TRUE(tree->Start(&error)) << error;
    }

    std::string root;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<sim::SimHidrawTree> tree;
    std::unique_ptr<device::hidraw::HidrawBackend> backend;
};

// Polls condition every 5 ms for up to limit; true as soon as it holds.
inline bool WaitUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace vexlo::test
