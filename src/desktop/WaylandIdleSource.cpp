#include "desktop/WaylandIdleSource.h"

#include "desktop/WaylandConnection.h"

#include <algorithm>
#include <ext-idle-notify-v1-client.h>
#include <limits>
#include <wayland-client.h>

namespace vexlo::desktop {

namespace {
constexpr std::uint32_t kNotifierVersion = 1;
constexpr std::uint32_t kSeatVersion = 1;
} // namespace

WaylandIdleSource::WaylandIdleSource(WaylandConnection& connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
    notifier_ = static_cast<ext_idle_notifier_v1*>(
        connection_.Bind(ext_idle_notifier_v1_interface, kNotifierVersion));
    seat_ = static_cast<wl_seat*>(connection_.Bind(wl_seat_interface, kSeatVersion));
}

WaylandIdleSource::~WaylandIdleSource()
{
    Stop();
    if (seat_)
        wl_seat_destroy(seat_);
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
    connection_.Flush();
}

void WaylandIdleSource::Start(std::chrono::milliseconds delay)
{
    Stop();
    if (!IsAvailable())
        return;
    const auto ms = std::uint32_t(std::clamp<std::chrono::milliseconds::rep>(
        delay.count(), 0, std::numeric_limits<std::uint32_t>::max()));
    static const ext_idle_notification_v1_listener listener
        = { &WaylandIdleSource::OnIdled, &WaylandIdleSource::OnResumed };
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, ms, seat_);
    ext_idle_notification_v1_add_listener(notification_, &listener, this);
    connection_.Flush();
}

void WaylandIdleSource::Stop()
{
    if (!notification_)
        return;
    ext_idle_notification_v1_destroy(notification_);
    notification_ = nullptr;
    connection_.Flush();
}

void WaylandIdleSource::OnIdled(void* data, ext_idle_notification_v1*)
{
    emit static_cast<WaylandIdleSource*>(data)->idleChanged(true);
}

void WaylandIdleSource::OnResumed(void* data, ext_idle_notification_v1*)
{
    emit static_cast<WaylandIdleSource*>(data)->idleChanged(false);
}

} // namespace vexlo::desktop
