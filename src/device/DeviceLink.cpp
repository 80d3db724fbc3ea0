#include "device/DeviceLink.h"

#include <algorithm>
#include <utility>

namespace vexlo::device {

DeviceLink::DeviceLink(HidBackend& backend)
    : backend_(backend)
    , commandDevice_(backend)
{
}

void DeviceLink::SetKeyboardModel(uint16_t vendorId, uint16_t productId)
{
    if (const KeyboardModel* model = FindKeyboardModel(vendorId, productId)) {
        SetKeymapSizes(model->keymapLength, model->keymapStride);
        return;
    }
    const KeyboardModel& larger = SupportedKeyboardModels().back();
    SetKeymapSizes(larger.keymapLength, larger.keymapStride);
}

void DeviceLink::SetKeymapSizes(uint32_t length, uint32_t stride)
{
    keymapLength_.store(std::min<uint32_t>(length, kKeymapBufferSize));
    keymapStride_.store(stride);
}

std::array<uint8_t, kKeymapBufferSize> DeviceLink::DefaultKeymap() const
{
    std::lock_guard lock(dataMutex_);
    return defaultKeymap_;
}

void DeviceLink::SetDefaultKeymap(std::span<const uint8_t, kKeymapBufferSize> keymap)
{
    std::lock_guard lock(dataMutex_);
    std::copy(keymap.begin(), keymap.end(), defaultKeymap_.begin());
    defaultKeymapSet_ = true;
}

bool DeviceLink::SeedDefaultKeymap(std::span<const uint8_t, kKeymapBufferSize> keymap)
{
    std::lock_guard lock(dataMutex_);
    if (defaultKeymapSet_)
        return false;
    std::copy(keymap.begin(), keymap.end(), defaultKeymap_.begin());
    defaultKeymapSet_ = true;
    return true;
}

void DeviceLink::SetExchangeObserver(ExchangeObserver observer)
{
    std::lock_guard lock(dataMutex_);
    observer_ = std::move(observer);
}

void DeviceLink::NotifyExchange(
    std::span<const uint8_t> request, std::span<const uint8_t> reply, int result) const
{
    ExchangeObserver observer;
    {
        std::lock_guard lock(dataMutex_);
        if (!observer_)
            return;
        observer = observer_;
    }
    observer(request, reply, result);
}

} // namespace vexlo::device
