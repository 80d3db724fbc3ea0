// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/autoprofile/X11FocusSource.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <xcb/xcb.h>

namespace vexlo::ui {

namespace {

constexpr uint32_t kLongsToRead = 1024; // of a property, in 4-byte units: 4 KiB of text

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

uint32_t InternAtom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? uint32_t(reply->atom) : uint32_t(XCB_ATOM_NONE);
}

XcbReply<xcb_get_property_reply_t> Property(
    xcb_connection_t* c, uint32_t window, uint32_t atom, uint32_t type)
{
    return XcbReply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, kLongsToRead), nullptr));
}

std::string PropertyText(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    return std::string(bytes, std::size_t(xcb_get_property_value_length(reply)));
}

// The file name of a local process's executable; its command name when the link cannot be
// read (another user's process).
std::string ExecutableOf(long pid)
{
    if (pid <= 0)
        return {};
    const std::filesystem::path proc = std::filesystem::path("/proc") / std::to_string(pid);
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink(proc / "exe", ec);
    if (!ec && !exe.empty())
        return exe.filename().string();
    std::string comm;
    std::getline(std::ifstream(proc / "comm"), comm);
    return comm;
}

} // namespace

X11FocusSource::X11FocusSource(const QString& display, QObject* parent)
    : QObject(parent)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    activeAtom_ = InternAtom(c, "_NET_ACTIVE_WINDOW");
    netWmNameAtom_ = InternAtom(c, "_NET_WM_NAME");
    netWmPidAtom_ = InternAtom(c, "_NET_WM_PID");
    utf8Atom_ = InternAtom(c, "UTF8_STRING");
    supportedAtom_ = InternAtom(c, "_NET_SUPPORTED");
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &events);
    xcb_flush(c);
    connection_ = c;
    lastActive_ = ActiveWindow();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11FocusSource::OnReadable);
}

X11FocusSource::~X11FocusSource()
{
    delete notifier_;
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11FocusSource::WindowManagerTellsFocus() const
{
    if (!connection_)
        return false;
    const auto reply = Property(connection_, root_, supportedAtom_, XCB_ATOM_ATOM);
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, activeAtom_) != atoms + count;
}

std::optional<uint32_t> X11FocusSource::ActiveWindow() const
{
    const auto reply = Property(connection_, root_, activeAtom_, XCB_ATOM_WINDOW);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

session::FocusedWindow X11FocusSource::Describe(uint32_t window) const
{
    session::FocusedWindow w;
    if (window == XCB_WINDOW_NONE)
        return w;
    // WM_CLASS: the instance name and the class name, each ended by a zero byte.
    const std::string wmClass
        = PropertyText(Property(connection_, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).get());
    const std::size_t split = wmClass.find('\0');
    w.instance = wmClass.substr(0, split);
    if (split != std::string::npos)
        w.appId = wmClass.substr(split + 1, wmClass.find('\0', split + 1) - split - 1);
    w.title = PropertyText(Property(connection_, window, netWmNameAtom_, utf8Atom_).get());
    if (w.title.empty())
        w.title = PropertyText(Property(connection_, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY).get());
    const auto pid = Property(connection_, window, netWmPidAtom_, XCB_ATOM_CARDINAL);
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
        w.pid = long(*static_cast<const uint32_t*>(xcb_get_property_value(pid.get())));
    w.executable = ExecutableOf(w.pid);
    return session::BoundFocusedWindow(std::move(w));
}

std::optional<session::FocusedWindow> X11FocusSource::Current() const
{
    if (!connection_)
        return std::nullopt;
    const auto active = ActiveWindow();
    if (!active || *active == XCB_WINDOW_NONE)
        return std::nullopt;
    return Describe(*active);
}

void X11FocusSource::OnReadable()
{
    // Reading the new window's properties may queue further events without the socket
    // becoming readable again, so the queue is drained until a pass finds no change.
    for (;;) {
        bool activeChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const XcbReply<xcb_generic_event_t> owned(event);
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                activeChanged = activeChanged || (notify->window == root_ && notify->atom == activeAtom_);
            }
        }
        if (xcb_connection_has_error(connection_)) {
            // The X server went away: stop listening rather than spin on a dead socket.
            notifier_->setEnabled(false);
            return;
        }
        if (!activeChanged)
            return;
        const std::optional<uint32_t> active = ActiveWindow();
        if (active == lastActive_)
            continue;
        lastActive_ = active;
        // No window at all (between two windows, a menu, the bare desktop) is no focus change.
        if (active.value_or(XCB_WINDOW_NONE) != XCB_WINDOW_NONE)
            emit focusChanged(Describe(*active));
    }
}

} // namespace vexlo::ui
