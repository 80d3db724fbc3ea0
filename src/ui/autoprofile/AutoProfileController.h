#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "session/AutoProfileRules.h"

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class X11FocusSource;

// Where the focus changes come from.
enum class FocusSourceKind {
    X11, // the X server's _NET_ACTIVE_WINDOW, followed by the program itself
    HookOnly, // Wayland or no X server: only desktop scripts calling the hook
};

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
    // Starts following the desktop: the X11 source when the desktop is an X11 one (not a
    // Wayland session) and its display answers; otherwise only the hook. `display` empty:
    // $DISPLAY.
    void StartFocusSource(const QString& display = {});
    FocusSourceKind SourceKind() const { return x11_ ? FocusSourceKind::X11 : FocusSourceKind::HookOnly; }
    // One line for the rules dialog about where focus changes come from.
    QString SourceText() const;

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
    std::unique_ptr<X11FocusSource> x11_;
    QTimer debounce_;
    session::FocusedWindow waiting_;
    std::optional<session::FocusedWindow> lastHandled_;
    bool picking_ = false;
};

} // namespace vexlo::ui
