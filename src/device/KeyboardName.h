// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"

#include <cstdint>
#include <string>

namespace vexlo::device {

// The name of one keyboard that stays the same from plug to plug, for its folders and files:
// "VVVV-PPPP-sn-SERIAL" when its serial is non-blank and no other keyboard present shares
// it, else "VVVV-PPPP-usb-PORT" (the USB port path), else "VVVV-PPPP". Letters, digits, '.',
// '-' and '_' are kept, anything else becomes '_'. Never the hidraw number, which changes at
// every plug.
std::string MakeKeyboardName(uint16_t vendorId, uint16_t productId, const UsbPlace& place, bool serialShared);

// The name of the keyboard behind the enumerated interface `path` (see MakeKeyboardName),
// comparing its serial with the other keyboards of the two models present. Reads the
// system's device list; opens nothing. Empty when path is not present.
std::string StableKeyboardName(HidBackend& backend, const std::string& path);

} // namespace vexlo::device
