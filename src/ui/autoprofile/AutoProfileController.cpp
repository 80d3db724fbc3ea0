#include "ui/autoprofile/AutoProfileController.h"

#include "session/ConfigSession.h"
#include "ui/autoprofile/X11FocusSource.h"

#include <QGuiApplication>
#include <unistd.h>

namespace vexlo::ui {

namespace {

// A Wayland session: the X server there (if any) sees only X11 programs' windows.
bool IsWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland";
}

} // namespace

AutoProfileController::AutoProfileController(QObject* parent)
    : QObject(parent)
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &AutoProfileController::OnQuiet);
}

AutoProfileController::~AutoProfileController() = default;

void AutoProfileController::StartFocusSource(const QString& display)
{
    x11_.reset();
    if (IsWaylandSession() || (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")))
        return;
    auto source = std::make_unique<X11FocusSource>(display);
    if (!source->IsConnected())
        return;
    connect(source.get(), &X11FocusSource::focusChanged, this, &AutoProfileController::OnFocus);
    x11_ = std::move(source);
}

QString AutoProfileController::SourceText() const
{
    if (x11_)
        return x11_->WindowManagerTellsFocus()
            ? QStringLiteral("Follows the focused window of this X11 desktop.")
            : QStringLiteral("This X11 desktop's window manager does not tell which window has the focus "
                             "(_NET_ACTIVE_WINDOW); desktop scripts can call the hook below.");
    return QStringLiteral(
        "On Wayland no general protocol tells programs which window has the focus. A desktop "
        "script (a KWin script, a GNOME Shell extension, sway's IPC) can tell this program on "
        "every focus change:\nvexloctl auto-profile --focus APP_ID [--title TITLE]");
}

bool AutoProfileController::IsOwnWindow(const session::FocusedWindow& window) const
{
    if (window.pid == long(::getpid()))
        return true;
    const QString ownId = QGuiApplication::desktopFileName();
    return !ownId.isEmpty() && QString::fromStdString(window.appId) == ownId;
}

void AutoProfileController::OnFocus(const session::FocusedWindow& window)
{
    if (IsOwnWindow(window))
        return;
    if (picking_) {
        picking_ = false;
        emit windowPicked(window);
        return;
    }
    waiting_ = window;
    debounce_.start();
}

void AutoProfileController::OnQuiet()
{
    if (!session_)
        return;
    // A report of the window already handled is no focus change: the keyboard's own profile
    // key keeps what it chose until another window takes the focus.
    if (lastHandled_ == waiting_)
        return;
    const session::AutoSwitchOutcome outcome = session_->AutoProfile().OnFocusChanged(waiting_);
    const bool settled = outcome == session::AutoSwitchOutcome::Switched
        || outcome == session::AutoSwitchOutcome::AlreadyActive
        || outcome == session::AutoSwitchOutcome::LeftAsIs;
    lastHandled_ = settled ? std::optional(waiting_) : std::nullopt;
}

} // namespace vexlo::ui
