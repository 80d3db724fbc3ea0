// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyCapture.h"

#include "keys/KeyTables.h"
#include "keys/NativeKeyMap.h"

namespace vexlo::keys {

namespace {

constexpr KeyCode kCodePrintScreen = 0x137;

} // namespace

CaptureOutcome KeyCapture::OnKeyEvent(uint32_t nativeKeycode, bool press, bool autoRepeat)
{
    const KeyCode code = KeyCodeOfNativeKeycode(nativeKeycode);
    const KeyIndex index = KeyIndexOf(code);
    if (code == 0 || IsMediaFilterKey(code) || index >= int(held_.size()))
        return { CaptureVerdict::PassOn, code };
    const bool wasHeld = held_.test(std::size_t(index));
    if (!press) {
        held_.reset(std::size_t(index));
        if (code == kCodePrintScreen && !wasHeld)
            return { CaptureVerdict::Capture, code };
        return { CaptureVerdict::Swallow, code };
    }
    held_.set(std::size_t(index));
    if (autoRepeat || wasHeld)
        return { CaptureVerdict::Swallow, code };
    return { CaptureVerdict::Capture, code };
}

} // namespace vexlo::keys
