// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/WaylandIdleSource.h"

#include "desktop/WaylandConnection.h"

#include <algorithm>
#include <ext-idle-notify-v1-client.h>
#include <idle-client.h>
#include <limits>
#include <wayland-client.h>

namespace vexlo::desktop {

namespace {
constexpr std::uint32_t kNotifierVersion = 1;
constexpr std::uint32_t kKdeIdleVersion = 1;
constexpr std::uint32_t kSeatVersion = 1;
} // namespace

WaylandIdleSource::WaylandIdleSource(WaylandConnection& connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
    notifier_ = static_cast<ext_idle_notifier_v1*>(
        connection_.Bind(ext_idle_notifier_v1_interface, kNotifierVersion));
    if (!notifier_)
        kdeIdle_
            = static_cast<org_kde_kwin_idle*>(connection_.Bind(org_kde_kwin_idle_interface, kKdeIdleVersion));
    seat_ = static_cast<wl_seat*>(connection_.Bind(wl_seat_interface, kSeatVersion));
}

WaylandIdleSource::~WaylandIdleSource()
{
    Stop();
    if (seat_)
        wl_seat_destroy(seat_);
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
    if (kdeIdle_)
        org_kde_kwin_idle_destroy(kdeIdle_);
    connection_.Flush();
}

QString WaylandIdleSource::ProtocolName() const
{
    if (!seat_)
        return {};
    if (notifier_)
        return QStringLiteral("ext-idle-notify-v1");
    if (kdeIdle_)
        return QStringLiteral("org_kde_kwin_idle");
    return {};
}

void WaylandIdleSource::Start(std::chrono::milliseconds delay)
{
    Stop();
    if (!IsAvailable())
        return;
    const auto ms = std::uint32_t(std::clamp<std::chrono::milliseconds::rep>(
        delay.count(), 0, std::numeric_limits<std::uint32_t>::max()));
    if (notifier_) {
        static const ext_idle_notification_v1_listener listener
            = { &WaylandIdleSource::OnIdled, &WaylandIdleSource::OnResumed };
        notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, ms, seat_);
        ext_idle_notification_v1_add_listener(notification_, &listener, this);
    } else {
        static const org_kde_kwin_idle_timeout_listener listener
            = { &WaylandIdleSource::OnKdeIdle, &WaylandIdleSource::OnKdeResumed };
        kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, ms);
        org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &listener, this);
    }
    connection_.Flush();
}

void WaylandIdleSource::Stop()
{
    if (notification_) {
        ext_idle_notification_v1_destroy(notification_);
        notification_ = nullptr;
    }
    if (kdeTimeout_) {
        org_kde_kwin_idle_timeout_release(kdeTimeout_);
        kdeTimeout_ = nullptr;
    }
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

void WaylandIdleSource::OnKdeIdle(void* data, org_kde_kwin_idle_timeout*)
{
    emit static_cast<WaylandIdleSource*>(data)->idleChanged(true);
}

void WaylandIdleSource::OnKdeResumed(void* data, org_kde_kwin_idle_timeout*)
{
    emit static_cast<WaylandIdleSource*>(data)->idleChanged(false);
}

} // namespace vexlo::desktop
