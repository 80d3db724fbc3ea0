// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::sdk {

// The lighting SDK server's entries in the settings store, editable by hand:
//   [...\SDKSERVER]
//   Enabled=1      the window starts `vexloctl serve` and stops it when it exits (0: off)
//   FrameRate=10   key-colour frames written to the keyboard per second, 1..60
//   Port=6742      the port the window's server listens on (on 127.0.0.1)
//   MemoryNoticeShown=1  the window has told what streamed colours cost the keyboard's memory
inline constexpr const char* kSdkSection = "SDKSERVER";
inline constexpr const char* kSdkEnabledEntry = "Enabled";
inline constexpr const char* kSdkFrameRateEntry = "FrameRate";
inline constexpr const char* kSdkPortEntry = "Port";
inline constexpr const char* kSdkMemoryNoticeEntry = "MemoryNoticeShown";
inline constexpr int kDefaultFrameRate = 10;
inline constexpr int kMaxFrameRate = 60;

// The frame rate setting, kDefaultFrameRate when missing, kept in 1..kMaxFrameRate.
int FrameRateSetting(const settings::FrameworkStore& store);
// The port of the window's server: the entry when it is 1..65535, else the protocol's.
int PortSetting(const settings::FrameworkStore& store);
// Whether the window starts the server (off when missing).
bool ServerEnabledSetting(const settings::FrameworkStore& store);
bool SetServerEnabledSetting(const settings::FrameworkStore& store, bool enabled);
// Whether the window has told once what streamed colours cost the keyboard's memory.
bool MemoryNoticeShownSetting(const settings::FrameworkStore& store);
bool SetMemoryNoticeShownSetting(const settings::FrameworkStore& store);
// Memory writes an hour of key-colour frames at most, at framesPerSecond.
int FrameWritesPerHour(int framesPerSecond);

} // namespace vexlo::sdk
