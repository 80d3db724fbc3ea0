// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/NoKeyboardText.h"

#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::session {

std::string DeviceNodeOfPath(std::string_view interfacePath)
{
    return std::string(interfacePath.substr(0, interfacePath.find('#')));
}

std::string NoKeyboardText(
    const settings::Texts& texts, device::OpenFailure reason, std::string_view path, std::string_view found)
{
    std::string_view key = settings::textkey::NO_KEYBOARD_ABSENT;
    switch (reason) {
    case device::OpenFailure::NoAccess:
        key = settings::textkey::NO_KEYBOARD_NO_ACCESS;
        break;
    case device::OpenFailure::NotSupported:
        key = settings::textkey::NO_KEYBOARD_NOT_SUPPORTED;
        break;
    case device::OpenFailure::Failed:
        key = settings::textkey::NO_KEYBOARD_FAILED;
        break;
    case device::OpenFailure::None:
    case device::OpenFailure::Absent:
        return texts.GetText(key);
    }
    std::string text = settings::FormatWithString(texts.GetText(key), DeviceNodeOfPath(path));
    if (reason == device::OpenFailure::NotSupported && !found.empty())
        text += " "
            + settings::FormatWithString(
                texts.GetText(settings::textkey::NO_KEYBOARD_FOUND_INTERFACE), found);
    return text;
}

} // namespace vexlo::session
