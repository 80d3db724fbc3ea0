// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "session/AutoProfileRules.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace vexlo::ui {

// The focused window of an X11 desktop, event-driven: a connection of its own to the X
// server listens for changes of the root window's _NET_ACTIVE_WINDOW (set by EWMH window
// managers) and reads the new window's WM_CLASS, title and _NET_WM_PID. Nothing polls;
// the connection's socket wakes the window's event loop. The window's thread only.
class X11FocusSource : public QObject {
    Q_OBJECT
public:
    // Connects to `display` (empty: $DISPLAY). IsConnected() tells whether that worked.
    explicit X11FocusSource(const QString& display = {}, QObject* parent = nullptr);
    ~X11FocusSource() override;

    bool IsConnected() const { return connection_ != nullptr; }
    // Whether a window manager publishes _NET_ACTIVE_WINDOW now (asks the server; blocks
    // for one round trip).
    bool WindowManagerTellsFocus() const;
    // The window that has the focus now; nullopt when none or not connected. One round trip
    // per property.
    std::optional<session::FocusedWindow> Current() const;

signals:
    // Another window took the focus. Repeated notices for the window that already has it,
    // and moments when no window has it, are dropped.
    void focusChanged(const vexlo::session::FocusedWindow& window);

private:
    void OnReadable();
    std::optional<uint32_t> ActiveWindow() const;
    session::FocusedWindow Describe(uint32_t window) const;

    xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    uint32_t root_ = 0;
    uint32_t activeAtom_ = 0;
    uint32_t netWmNameAtom_ = 0;
    uint32_t netWmPidAtom_ = 0;
    uint32_t utf8Atom_ = 0;
    uint32_t supportedAtom_ = 0;
    std::optional<uint32_t> lastActive_;
};

} // namespace vexlo::ui
