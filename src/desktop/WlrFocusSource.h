// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <memory>
#include <vector>

#include "session/AutoProfileRules.h"

struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace vexlo::desktop {

class WaylandConnection;

// The focused window of a wlroots desktop (sway, Hyprland, labwc, river) through
// zwlr_foreign_toplevel_manager_v1: the compositor tells every toplevel's app id, title and
// states, and the one in the "activated" state has the focus. Event-driven on the
// connection's socket. The window's thread only; destroy it before the connection.
class WlrFocusSource : public QObject {
    Q_OBJECT
public:
    // Binds the toplevel manager; IsAvailable() is false when the compositor offers none.
    explicit WlrFocusSource(WaylandConnection& connection, QObject* parent = nullptr);
    ~WlrFocusSource() override;

    bool IsAvailable() const { return manager_ != nullptr; }
    // The focused window as last told; nullopt when none has the focus.
    std::optional<session::FocusedWindow> Current() const;

signals:
    // Another window took the focus, or the focused window changed its app id or title.
    void focusChanged(const vexlo::session::FocusedWindow& window);

private:
    struct Toplevel;
    static void OnToplevel(
        void* data, zwlr_foreign_toplevel_manager_v1* manager, zwlr_foreign_toplevel_handle_v1* handle);
    static void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager);
    void OnDone(Toplevel& toplevel);
    void OnClosed(Toplevel& toplevel);

    WaylandConnection& connection_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::optional<session::FocusedWindow> lastReported_;
};

} // namespace vexlo::desktop
