// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A fuzz target's own assertion: a broken property ends the run at once, so libFuzzer keeps
// the input as a crash, in every build type (assert would vanish under NDEBUG).
#include <cstdlib>

namespace vexlo::fuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace vexlo::fuzz
