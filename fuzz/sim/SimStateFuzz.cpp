// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keyboard's state file: a damaged file must be refused without touching memory.
#include "sim/SimKeyboard.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vexlo::sim::SimKeyboard;
    auto keyboard = SimKeyboard::Create();
    const std::vector<uint8_t> before = keyboard->SerializeState();
    std::vector<uint8_t> bytes(data, data + size);
    // Odd first byte: damage a valid file instead of using the bytes as they are, so that the
    // checks past the header are reached.
    if (size > 0 && (data[0] & 1)) {
        bytes = before;
        for (size_t i = 1; i + 1 < size; i += 2)
            bytes[(data[i] * 131u + i) % bytes.size()] ^= data[i + 1];
        if (size % 3 == 0)
            bytes.resize(bytes.size() - size % bytes.size());
    }
    if (!keyboard->DeserializeState(bytes) && keyboard->SerializeState() != before)
        std::abort(); // a refused file changed the memory
    return 0;
}
