#include "ui/autoprofile/AutoProfileController.h"

#include "desktop/DesktopScripts.h"
#include "desktop/WaylandConnection.h"
#include "desktop/WlrFocusSource.h"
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

bool DesktopIs(const char* name)
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(':')
        .contains(QString(name), Qt::CaseInsensitive);
}

} // namespace

QString FocusSourceName(FocusSourceKind kind)
{
    switch (kind) {
    case FocusSourceKind::X11:
        return QStringLiteral("x11");
    case FocusSourceKind::Wlroots:
        return QStringLiteral("wlroots");
    case FocusSourceKind::KWinScript:
        return QStringLiteral("kwin-script");
    case FocusSourceKind::GnomeExtension:
        return QStringLiteral("gnome-extension");
    case FocusSourceKind::HookOnly:
        break;
    }
    return QStringLiteral("hook-only");
}

AutoProfileController::AutoProfileController(QObject* parent)
    : QObject(parent)
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &AutoProfileController::OnQuiet);
}

AutoProfileController::~AutoProfileController()
{
    // The script would go on calling a program that is gone.
    if (kind_ == FocusSourceKind::KWinScript)
        desktop::UnloadKWinScript();
}

void AutoProfileController::StartFocusSource(const QString& display)
{
    x11_.reset();
    wlr_.reset();
    wayland_.reset();
    kind_ = FocusSourceKind::HookOnly;
    if (IsWaylandSession()) {
        if (StartWlroots(display))
            kind_ = FocusSourceKind::Wlroots;
        else if (DesktopIs("KDE") && desktop::KWinAnswers())
            kind_ = FocusSourceKind::KWinScript;
        else if (DesktopIs("GNOME"))
            kind_ = FocusSourceKind::GnomeExtension;
        if (kind_ == FocusSourceKind::KWinScript && session_)
            SetSwitchingEnabled(session_->AutoProfile().Enabled());
        return;
    }
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    auto source = std::make_unique<X11FocusSource>(display);
    if (!source->IsConnected())
        return;
    connect(source.get(), &X11FocusSource::focusChanged, this, &AutoProfileController::OnFocus);
    x11_ = std::move(source);
    kind_ = FocusSourceKind::X11;
}

bool AutoProfileController::StartWlroots(const QString& display)
{
    auto connection = std::make_unique<desktop::WaylandConnection>(display);
    if (!connection->IsConnected())
        return false;
    auto source = std::make_unique<desktop::WlrFocusSource>(*connection);
    if (!source->IsAvailable())
        return false;
    connect(source.get(), &desktop::WlrFocusSource::focusChanged, this, &AutoProfileController::OnFocus);
    wayland_ = std::move(connection);
    wlr_ = std::move(source);
    return true;
}

void AutoProfileController::SetSwitchingEnabled(bool on)
{
    if (kind_ != FocusSourceKind::KWinScript)
        return;
    kwinError_.clear();
    if (!on)
        desktop::UnloadKWinScript();
    else if (kwinScript_.isEmpty())
        kwinError_ = QStringLiteral("the KWin script is not installed with the program");
    else
        desktop::LoadKWinScript(kwinScript_, &kwinError_);
}

QString AutoProfileController::SourceText() const
{
    const QString hook = QStringLiteral("vexloctl auto-profile --focus APP_ID [--title TITLE]");
    switch (kind_) {
    case FocusSourceKind::Wlroots:
        return QStringLiteral(
            "Follows the focused window of this wlroots desktop (foreign toplevel protocol).");
    case FocusSourceKind::KWinScript:
        return kwinError_.isEmpty()
            ? QStringLiteral("KWin tells this program of every focus change through its script \"%1\", "
                             "loaded while automatic switching is on.")
                  .arg(desktop::kKWinScriptName)
            : QStringLiteral("The KWin script could not be loaded: %1").arg(kwinError_);
    case FocusSourceKind::GnomeExtension:
        switch (desktop::QueryGnomeExtension()) {
        case desktop::GnomeExtensionState::Enabled:
            return QStringLiteral(
                "GNOME Shell tells this program of every focus change through its extension.");
        case desktop::GnomeExtensionState::Disabled:
            return QStringLiteral(
                "GNOME Shell's extension for this program is installed but off. Turn it on with:\n%1")
                .arg(desktop::GnomeExtensionEnableCommand());
        case desktop::GnomeExtensionState::NotInstalled:
            return QStringLiteral(
                "GNOME Shell's extension %1 is not installed; reinstall the program's package, then:\n%2")
                .arg(desktop::kGnomeExtensionUuid, desktop::GnomeExtensionEnableCommand());
        case desktop::GnomeExtensionState::Failed:
            return QStringLiteral("GNOME Shell could not run the extension %1 (see its log).")
                .arg(desktop::kGnomeExtensionUuid);
        case desktop::GnomeExtensionState::NoShell:
            return QStringLiteral("GNOME Shell does not answer; desktop scripts can call the hook:\n%1")
                .arg(hook);
        }
        break;
    case FocusSourceKind::X11:
    case FocusSourceKind::HookOnly:
        break;
    }
    if (x11_)
        return x11_->WindowManagerTellsFocus()
            ? QStringLiteral("Follows the focused window of this X11 desktop.")
            : QStringLiteral("This X11 desktop's window manager does not tell which window has the focus "
                             "(_NET_ACTIVE_WINDOW); desktop scripts can call the hook below.");
    return QStringLiteral(
               "This desktop tells no program which window has the focus. A desktop script (a KWin "
               "script, a GNOME Shell extension, sway's IPC) can tell this program on every focus "
               "change:\n")
        + hook;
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
