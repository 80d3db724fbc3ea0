#pragma once

namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::sdk {

// The lighting SDK server's entries in the settings store, editable by hand:
//   [...\SDKSERVER]
//   Enabled=1      the window starts `vexloctl serve` and stops it when it exits (0: off)
//   FrameRate=10   key-colour frames written to the keyboard per second, 1..60
inline constexpr const char* kSdkSection = "SDKSERVER";
inline constexpr const char* kSdkEnabledEntry = "Enabled";
inline constexpr const char* kSdkFrameRateEntry = "FrameRate";
inline constexpr int kDefaultFrameRate = 10;
inline constexpr int kMaxFrameRate = 60;

// The frame rate setting, kDefaultFrameRate when missing, kept in 1..kMaxFrameRate.
int FrameRateSetting(const settings::FrameworkStore& store);
// Whether the window starts the server (off when missing).
bool ServerEnabledSetting(const settings::FrameworkStore& store);
bool SetServerEnabledSetting(const settings::FrameworkStore& store, bool enabled);

} // namespace vexlo::sdk
