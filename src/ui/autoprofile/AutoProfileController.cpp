// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/autoprofile/AutoProfileController.h"

#include "desktop/DesktopScripts.h"
#include "desktop/WaylandConnection.h"
#include "desktop/WlrFocusSource.h"
#include "session/ConfigSession.h"
#include "settings/GnomeExtension.h"
#include "settings/TextKeys.h"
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

// Which of the two extension formats is installed, by the shell versions it declares.
QString GnomeExtensionFormatText(const TextLookup& text)
{
    const std::optional<settings::InstalledGnomeExtension> installed
        = settings::FindGnomeExtension(settings::kGnomeExtensionUuid);
    if (!installed || installed->shellVersions.empty())
        return {};
    return FormatText(
        text(settings::textkey::AUTO_SOURCE_GNOME_FORMAT), QString::fromStdString(installed->shellVersions));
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

QString AutoProfileController::SourceText(const TextLookup& text) const
{
    using namespace settings::textkey;
    const QString hook = QStringLiteral("\nvexloctl auto-profile --focus APP_ID [--title TITLE]");
    switch (kind_) {
    case FocusSourceKind::Wlroots:
        return text(AUTO_SOURCE_WLROOTS);
    case FocusSourceKind::KWinScript:
        return kwinError_.isEmpty() ? FormatText(text(AUTO_SOURCE_KWIN), desktop::kKWinScriptName)
                                    : FormatText(text(AUTO_SOURCE_KWIN_FAILED), kwinError_);
    case FocusSourceKind::GnomeExtension:
        switch (desktop::QueryGnomeExtension()) {
        case desktop::GnomeExtensionState::Enabled:
            return text(AUTO_SOURCE_GNOME) + '\n' + GnomeExtensionFormatText(text);
        case desktop::GnomeExtensionState::Disabled:
            return text(AUTO_SOURCE_GNOME_OFF) + '\n' + desktop::GnomeExtensionEnableCommand() + '\n'
                + GnomeExtensionFormatText(text);
        case desktop::GnomeExtensionState::NotInstalled:
            return text(AUTO_SOURCE_GNOME_MISSING) + '\n' + desktop::GnomeExtensionEnableCommand();
        case desktop::GnomeExtensionState::Failed:
            return FormatText(text(AUTO_SOURCE_GNOME_FAILED), desktop::kGnomeExtensionUuid);
        case desktop::GnomeExtensionState::NoShell:
            return text(AUTO_SOURCE_GNOME_SILENT) + hook;
        }
        break;
    case FocusSourceKind::X11:
    case FocusSourceKind::HookOnly:
        break;
    }
    if (x11_)
        return x11_->WindowManagerTellsFocus() ? text(AUTO_SOURCE_X11) : text(AUTO_SOURCE_X11_SILENT) + hook;
    return text(AUTO_SOURCE_NONE) + hook;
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
