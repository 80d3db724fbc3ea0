// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace vexlo::bench {

// Simulated keyboards served as a hidraw tree from a temporary folder, for the length of a
// benchmark; the folder is removed afterwards.
struct ServedTree {
    ServedTree(int keyboards, uint16_t vendorId, uint16_t productId)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            root = pattern;
        tree = std::make_unique<sim::SimHidrawTree>(root);
        for (int i = 0; i < keyboards; ++i) {
            auto keyboard = sim::SimKeyboard::Create(vendorId, productId);
            keyboard->SetRecordRequests(false);
            tree->AddKeyboard(keyboard);
        }
        tree->Start();
    }
    ~ServedTree()
    {
        tree->Stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    ServedTree(const ServedTree&) = delete;
    ServedTree& operator=(const ServedTree&) = delete;

    std::string root;
    std::unique_ptr<sim::SimHidrawTree> tree;
};

} // namespace vexlo::bench
