// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "session/AutoProfileRules.h"
#include "ui/common/TextLookup.h"

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::desktop {
class WaylandConnection;
class WlrFocusSource;
}

namespace vexlo::ui {

class X11FocusSource;

// Where the focus changes come from, chosen at start by the desktop the program runs on.
enum class FocusSourceKind {
    X11, // the X server's _NET_ACTIVE_WINDOW, followed by the program itself
    Wlroots, // zwlr_foreign_toplevel_manager_v1 of a wlroots compositor, followed by the program
    KWinScript, // KDE Plasma on Wayland: the shipped KWin script, loaded by the program, calls the bus
    GnomeExtension, // GNOME on Wayland: the shipped Shell extension calls the bus
    HookOnly, // no source of its own: only desktop scripts calling the hook or the bus
};

// The name vexloctl and the bus's FocusSource property show: "x11", "wlroots", "kwin-script",
// "gnome-extension", "hook-only".
QString FocusSourceName(FocusSourceKind kind);

// Follows the focused window and hands each change, after a quiet time of kDebounceMs, to
// the session's automatic switch, so that alt-tab through several windows writes the
// keyboard at most once. The program's own windows never count. While a window is being
// picked for a rule, the next focused window goes to windowPicked instead. The window's
// thread only.
class AutoProfileController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 150;

    explicit AutoProfileController(QObject* parent = nullptr);
    ~AutoProfileController() override;

    // The session switched (null: none; focus changes are then dropped).
    void SetSession(session::ConfigSession* session) { session_ = session; }
    // Starts following the desktop. X11 desktop: the X11 source when its display answers.
    // Wayland: the wlroots protocol where the compositor offers it, else the KWin script on
    // KDE Plasma (loaded while switching is on: SetSwitchingEnabled), else the GNOME
    // extension on GNOME, else only the hook. `display` empty: $DISPLAY / $WAYLAND_DISPLAY.
    void StartFocusSource(const QString& display = {});
    FocusSourceKind SourceKind() const { return kind_; }
    // One line for the rules dialog about where focus changes come from.
    QString SourceText(const TextLookup& text) const;
    // Where the KWin script's main.js is (the program folder's kwin/ copy).
    void SetKWinScriptFile(const QString& file) { kwinScript_ = file; }
    // Automatic switching turned on or off: loads or unloads the KWin script where it is used.
    void SetSwitchingEnabled(bool on);

    // A window took the focus (from the X11 source or the hook).
    void OnFocus(const session::FocusedWindow& window);
    // The next focused window that is not the program's own fills windowPicked.
    void PickNextWindow() { picking_ = true; }
    void CancelPick() { picking_ = false; }
    bool Picking() const { return picking_; }

    QTimer& DebounceTimer() { return debounce_; }

signals:
    void windowPicked(const vexlo::session::FocusedWindow& window);

private:
    bool IsOwnWindow(const session::FocusedWindow& window) const;
    void OnQuiet();

    session::ConfigSession* session_ = nullptr;
    bool StartWlroots(const QString& display);

    std::unique_ptr<X11FocusSource> x11_;
    std::unique_ptr<desktop::WaylandConnection> wayland_;
    std::unique_ptr<desktop::WlrFocusSource> wlr_;
    FocusSourceKind kind_ = FocusSourceKind::HookOnly;
    QString kwinScript_;
    QString kwinError_;
    QTimer debounce_;
    session::FocusedWindow waiting_;
    std::optional<session::FocusedWindow> lastHandled_;
    bool picking_ = false;
};

} // namespace vexlo::ui
