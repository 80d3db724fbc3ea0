// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/idle/X11IdleSource.h"

#include <algorithm>
#include <cstdlib>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace vexlo::ui {

// Polls the X server for the time since the last input and emits idleChanged when that time
// crosses the delay. The constructor opens a connection of its own and looks up the screen-saver
// extension; Start then runs Check, which rearms a single-shot timer for the next moment worth
// looking at. No thread or X event is involved.
X11IdleSource::X11IdleSource(const QString& display, QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &X11IdleSource::Check);
    const QByteArray name = display.toLocal8Bit();
    // A null name makes xcb use the DISPLAY variable.
    connection_ = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        // xcb returns an object even for a failed connection, and it must still be released.
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_screensaver_id);
    // The reply belongs to xcb's cache and is not freed here. Without the extension root_ stays
    // unset.
    if (!extension || !extension->present)
        return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

X11IdleSource::~X11IdleSource()
{
    if (connection_)
        xcb_disconnect(connection_);
}

std::optional<std::chrono::milliseconds> X11IdleSource::IdleTime() const
{
    if (!IsAvailable())
        return std::nullopt;
    // Waits for the server's answer; the reply is allocated by xcb and the caller must free it,
    // after the value is copied.
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
    if (!info)
        return std::nullopt;
    const std::chrono::milliseconds idle(info->ms_since_user_input);
    std::free(info);
    return idle;
}

void X11IdleSource::Start(std::chrono::milliseconds delay)
{
    // At least 1 ms, since with a delay of 0 every reading would count as idle.
    delay_ = std::max(delay, std::chrono::milliseconds(1));
    // Starting from not idle makes a desktop already past the delay report idle at once, while an
    // active one reports nothing.
    idle_ = false;
    Check();
}

void X11IdleSource::Stop()
{
    timer_.stop();
}

void X11IdleSource::Check()
{
    const std::optional<std::chrono::milliseconds> idle = IdleTime();
    // The timer is not rearmed without an answer, so polling ends until the next Start.
    if (!idle)
        return;
    const bool nowIdle = *idle >= delay_;
    if (nowIdle != idle_) {
        idle_ = nowIdle;
        emit idleChanged(idle_);
    }
    // Idle: the next input is noticed within one watch interval. Not yet: nothing can change
    // before the delay would be reached without input.
    timer_.start(idle_ ? kWatchInterval : delay_ - *idle);
}

} // namespace vexlo::ui
