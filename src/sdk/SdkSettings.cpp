#include "sdk/SdkSettings.h"

#include <algorithm>

#include "settings/SettingsStore.h"

namespace vexlo::sdk {

int FrameRateSetting(const settings::FrameworkStore& store)
{
    return std::clamp(
        store.GetProfileInt(kSdkSection, kSdkFrameRateEntry, kDefaultFrameRate), 1, kMaxFrameRate);
}

bool ServerEnabledSetting(const settings::FrameworkStore& store)
{
    return store.GetProfileInt(kSdkSection, kSdkEnabledEntry, 0) != 0;
}

bool SetServerEnabledSetting(const settings::FrameworkStore& store, bool enabled)
{
    return store.WriteProfileInt(kSdkSection, kSdkEnabledEntry, enabled ? 1 : 0);
}

} // namespace vexlo::sdk
