// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the program reads of a keyboard once it is attached, through its own device calls:
// the status block (mode list, macro-area capacity, active profile), the firmware check, the
// three lighting records and the macro area as its header states its size. Each answer is
// decoded as the program decodes it; a decoded value that breaks what the program relies on
// aborts. Shared by the keyboard-reply fuzz target and the program that writes its seeds
// (which runs it against the simulated keyboard and keeps the replies).
#include "device/DeviceLink.h"

namespace vexlo::fuzz {

// agreeToUpdate: the answer to the firmware question when it is asked.
void ReadAsTheProgramDoes(device::DeviceLink& link, bool agreeToUpdate);

} // namespace vexlo::fuzz
