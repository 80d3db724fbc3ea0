// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/WaylandConnection.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <string>
#include <wayland-client.h>

namespace vexlo::desktop {

WaylandConnection::WaylandConnection(const QString& socketName, QObject* parent)
    : QObject(parent)
{
    const QByteArray name = socketName.toLocal8Bit();
    display_ = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!display_)
        return;
    static const wl_registry_listener listener
        = { &WaylandConnection::OnGlobal, &WaylandConnection::OnGlobalRemove };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
        wl_display_disconnect(display_);
        display_ = nullptr;
        return;
    }
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WaylandConnection::ReadAndDispatch);
}

WaylandConnection::~WaylandConnection()
{
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

void WaylandConnection::OnGlobal(
    void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version)
{
    static_cast<WaylandConnection*>(data)->globals_.push_back({ name, interface, version });
}

void WaylandConnection::OnGlobalRemove(void* data, wl_registry*, std::uint32_t name)
{
    auto& globals = static_cast<WaylandConnection*>(data)->globals_;
    std::erase_if(globals, [name](const Global& g) { return g.name == name; });
}

bool WaylandConnection::Offers(const char* interfaceName) const
{
    return std::any_of(globals_.begin(), globals_.end(),
        [interfaceName](const Global& g) { return g.interface == interfaceName; });
}

void* WaylandConnection::Bind(const wl_interface& interface, std::uint32_t maxVersion)
{
    if (!registry_)
        return nullptr;
    for (const Global& g : globals_)
        if (g.interface == interface.name)
            return wl_registry_bind(registry_, g.name, &interface, std::min(g.version, maxVersion));
    return nullptr;
}

bool WaylandConnection::Roundtrip()
{
    return display_ && !broken_ && wl_display_roundtrip(display_) >= 0;
}

void WaylandConnection::Flush()
{
    if (display_)
        wl_display_flush(display_);
}

void WaylandConnection::ReadAndDispatch()
{
    if (!display_ || broken_)
        return;
    // Events queued already are dispatched first: a read may only be prepared on an empty queue.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0)
            return Break();
    }
    wl_display_flush(display_);
    // Reads without waiting: nothing there (a spurious wake) reads nothing and returns.
    if (wl_display_read_events(display_) < 0)
        return Break();
    if (wl_display_dispatch_pending(display_) < 0)
        return Break();
    wl_display_flush(display_);
}

void WaylandConnection::Break()
{
    // The display stays allocated until the destructor, so the users' proxies can still be
    // destroyed; no event will come any more.
    delete notifier_;
    notifier_ = nullptr;
    broken_ = true;
    emit disconnected();
}

} // namespace vexlo::desktop
