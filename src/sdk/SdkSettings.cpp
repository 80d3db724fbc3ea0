// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/SdkSettings.h"

#include <algorithm>

#include "sdk/SdkProtocol.h"
#include "settings/SettingsStore.h"

namespace vexlo::sdk {

namespace {
constexpr int kMaxPort = 65535;
}

int FrameRateSetting(const settings::FrameworkStore& store)
{
    return std::clamp(
        store.GetProfileInt(kSdkSection, kSdkFrameRateEntry, kDefaultFrameRate), 1, kMaxFrameRate);
}

int PortSetting(const settings::FrameworkStore& store)
{
    const int port = store.GetProfileInt(kSdkSection, kSdkPortEntry, kDefaultPort);
    return port >= 1 && port <= kMaxPort ? port : kDefaultPort;
}

bool ServerEnabledSetting(const settings::FrameworkStore& store)
{
    return store.GetProfileInt(kSdkSection, kSdkEnabledEntry, 0) != 0;
}

bool SetServerEnabledSetting(const settings::FrameworkStore& store, bool enabled)
{
    return store.WriteProfileInt(kSdkSection, kSdkEnabledEntry, enabled ? 1 : 0);
}

bool MemoryNoticeShownSetting(const settings::FrameworkStore& store)
{
    return store.GetProfileInt(kSdkSection, kSdkMemoryNoticeEntry, 0) != 0;
}

bool SetMemoryNoticeShownSetting(const settings::FrameworkStore& store)
{
    return store.WriteProfileInt(kSdkSection, kSdkMemoryNoticeEntry, 1);
}

int FrameWritesPerHour(int framesPerSecond)
{
    constexpr int kSecondsPerHour = 3600;
    return framesPerSecond * kSecondsPerHour;
}

} // namespace vexlo::sdk
