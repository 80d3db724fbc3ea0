// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

#include "device/HidBackend.h"

namespace vexlo::settings {
class Texts;
}

namespace vexlo::session {

// The device node an interface path names: the part before '#' of a hidraw path ("/dev/hidraw3"),
// the whole path otherwise.
std::string DeviceNodeOfPath(std::string_view interfacePath);

// Why no keyboard is attached, in the current language, with what to do: "NO_KEYBOARD_ABSENT"
// for Absent (and None), else the refusal's text filled with the interface's device node.
// found (ScanFailure::found: what a keyboard offers instead of the expected interface) is
// named after a NotSupported text.
std::string NoKeyboardText(const settings::Texts& texts, device::OpenFailure reason, std::string_view path,
    std::string_view found = {});

} // namespace vexlo::session
