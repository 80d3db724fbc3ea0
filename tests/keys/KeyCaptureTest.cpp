// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyCapture.h"

#include <gtest/gtest.h>

#include "keys/NativeKeyMap.h"

namespace vexlo::keys {
namespace {

// Native key codes as X11 reports them: the kernel's key code + 8.
constexpr uint32_t Native(uint32_t evdev)
{
    return evdev + kNativeKeycodeOffset;
}
constexpr uint32_t kA = Native(30);
constexpr uint32_t kB = Native(48);
constexpr uint32_t kRightShift = Native(54);
constexpr uint32_t kPrintScreen = Native(99);
constexpr uint32_t kLeftMeta = Native(125);
constexpr uint32_t kRightMeta = Native(126);
constexpr uint32_t kMenu = Native(127);
constexpr uint32_t kVolumeUp = Native(115);
constexpr uint32_t kPlayPause = Native(164);

constexpr CaptureOutcome Capture(KeyCode code)
{
    return { CaptureVerdict::Capture, code };
}
constexpr CaptureOutcome Swallow(KeyCode code)
{
    return { CaptureVerdict::Swallow, code };
}

TEST(KeyCapture, AFreshPressIsCapturedAndItsReleaseOnlySwallowed)
{
    KeyCapture capture;
    EXPECT_EQ(capture.OnKeyEvent(kA, true, false), Capture(0x01E));
    EXPECT_EQ(capture.OnKeyEvent(kA, false, false), Swallow(0x01E));
    EXPECT_EQ(capture.OnKeyEvent(kRightShift, true, false), Capture(0x036));
    EXPECT_EQ(capture.OnKeyEvent(kRightShift, false, false), Swallow(0x036));
}

TEST(KeyCapture, AHeldKeyIsCapturedOnce)
{
    KeyCapture capture;
    EXPECT_EQ(capture.OnKeyEvent(kA, true, false), Capture(0x01E));
    // Repeats marked by the platform, and presses without a release between them (a platform
    // that does not mark its repeats), change nothing.
    EXPECT_EQ(capture.OnKeyEvent(kA, true, true), Swallow(0x01E));
    EXPECT_EQ(capture.OnKeyEvent(kA, true, false), Swallow(0x01E));
    // Another key pressed while A is held is a fresh press of its own.
    EXPECT_EQ(capture.OnKeyEvent(kB, true, false), Capture(0x030));
    EXPECT_EQ(capture.OnKeyEvent(kA, false, false), Swallow(0x01E));
    EXPECT_EQ(capture.OnKeyEvent(kA, true, false), Capture(0x01E));
}

TEST(KeyCapture, PrintScreenIsCapturedOnceWhetherItsPressArrivesOrNot)
{
    KeyCapture capture;
    EXPECT_EQ(capture.OnKeyEvent(kPrintScreen, true, false), Capture(0x137));
    EXPECT_EQ(capture.OnKeyEvent(kPrintScreen, false, false), Swallow(0x137));
    // The desktop took the press: the release alone is the key stroke.
    EXPECT_EQ(capture.OnKeyEvent(kPrintScreen, false, false), Capture(0x137));
    // Other keys are never captured on a release alone (one held before capture started).
    EXPECT_EQ(capture.OnKeyEvent(kA, false, false), Swallow(0x01E));
}

TEST(KeyCapture, TheSuperAndMenuKeysAreCaptured)
{
    KeyCapture capture;
    EXPECT_EQ(capture.OnKeyEvent(kLeftMeta, true, false), Capture(0x15B));
    EXPECT_EQ(capture.OnKeyEvent(kRightMeta, true, false), Capture(0x15C));
    EXPECT_EQ(capture.OnKeyEvent(kMenu, true, false), Capture(0x15D));
}

TEST(KeyCapture, MultimediaAndUnknownKeysPassOn)
{
    KeyCapture capture;
    for (const bool press : { true, false }) {
        EXPECT_EQ(capture.OnKeyEvent(kVolumeUp, press, false).verdict, CaptureVerdict::PassOn);
        EXPECT_EQ(capture.OnKeyEvent(kPlayPause, press, false).verdict, CaptureVerdict::PassOn);
        EXPECT_EQ(capture.OnKeyEvent(Native(84), press, false), CaptureOutcome {}); // no such key
        EXPECT_EQ(capture.OnKeyEvent(0, press, false), CaptureOutcome {});
        EXPECT_EQ(capture.OnKeyEvent(Native(600), press, false), CaptureOutcome {});
    }
}

TEST(KeyCapture, ResetForgetsHeldKeys)
{
    KeyCapture capture;
    EXPECT_EQ(capture.OnKeyEvent(kA, true, false), Capture(0x01E));
    capture.Reset(); // the release went elsewhere while capture was off
    EXPECT_EQ(capture.OnKeyEvent(kA, true, false), Capture(0x01E));
}

} // namespace
} // namespace vexlo::keys
