// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/idle/IdleLightsView.h"
#include "ui/idle/X11IdleSource.h"

#include "desktop/DBusIdleSource.h"
#include "desktop/SessionWatch.h"
#include "desktop/WaylandConnection.h"
#include "desktop/WaylandIdleSource.h"
#include "device/DeviceLink.h"
#include "session/ConfigSession.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"

#include <algorithm>
#include <chrono>

namespace vexlo::ui {

// Combines idle reports, the session lock and sleep into one decision about the keyboard's lights.
// Events only update idle_, locked_ or sleeping_ and then call Reconcile, which asks WantDark and
// tells lights_ to go dark or restore. The tray items write the settings and reconcile in the same
// way. At most one idle source is kept, and it is started only by switching the idle setting on or
// by finding it on here.
IdleLightsView::IdleLightsView(const settings::FrameworkStore* store, QObject* parent)
    : QObject(parent)
    , store_(store)
    , watch_(std::make_unique<desktop::SessionWatch>())
{
    trayAction_.setCheckable(true);
    trayAction_.setChecked(Enabled());
    // triggered comes from the user's action and not from setChecked, so correcting the mark does
    // not call this again. Reading the setting back makes the mark show what is stored, even when
    // the write failed.
    connect(&trayAction_, &QAction::triggered, this, [this](bool on) {
        SetEnabled(on);
        trayAction_.setChecked(Enabled());
    });
    lockAction_.setCheckable(true);
    lockAction_.setChecked(LockEnabled());
    connect(&lockAction_, &QAction::triggered, this, [this](bool on) {
        SetLockEnabled(on);
        lockAction_.setChecked(LockEnabled());
    });
    connect(watch_.get(), &desktop::SessionWatch::lockedChanged, this, &IdleLightsView::OnLocked);
    connect(watch_.get(), &desktop::SessionWatch::sleepChanged, this, &IdleLightsView::OnSleep);
    // The signals are connected before the watch starts so that no change is missed; the lock
    // state is then read because the session may be locked already.
    watch_->Start();
    locked_ = watch_->Locked();
    if (Enabled())
        StartSource();
}

IdleLightsView::~IdleLightsView()
{
    // Ends the idle reports while the members that OnIdle uses still exist.
    StopSource();
}

bool IdleLightsView::Enabled() const
{
    // Only the value 1 means on; without a store the setting is off.
    return store_ && store_->GetProfileInt(kIdleLightsSection, "Enabled", 0) == 1;
}

bool IdleLightsView::LockEnabled() const
{
    return store_ && store_->GetProfileInt(kIdleLightsSection, "WhileLocked", 0) == 1;
}

int IdleLightsView::DelayMinutes() const
{
    const int minutes = store_
        ? store_->GetProfileInt(kIdleLightsSection, "DelayMinutes", kDefaultIdleDelayMinutes)
        : kDefaultIdleDelayMinutes;
    // Stored values outside the range are pulled in: 0 becomes 1 minute and 600 becomes 240.
    return std::clamp(minutes, 1, kMaxIdleDelayMinutes);
}

bool IdleLightsView::SetEnabled(bool on)
{
    const bool stored = store_ && store_->WriteProfileInt(kIdleLightsSection, "Enabled", on ? 1 : 0);
    if (on) {
        StartSource();
    } else {
        StopSource();
        // The stopped source can no longer report activity. An idle state left standing would put
        // the lights out at once when the item is switched on again.
        idle_ = false;
    }
    // Brings the lights back after switching off, unless the lock still wants them dark.
    Reconcile();
    return stored;
}

bool IdleLightsView::SetLockEnabled(bool on)
{
    const bool stored = store_ && store_->WriteProfileInt(kIdleLightsSection, "WhileLocked", on ? 1 : 0);
    Reconcile();
    return stored;
}

void IdleLightsView::SetSession(session::ConfigSession* session, device::DeviceLink* link)
{
    // The old lights were built on the previous link, so they go before link_ changes. Nothing is
    // reconciled here; the caller does that once the keyboard is attached.
    lights_.reset();
    link_ = link;
    if (session && link)
        lights_ = std::make_unique<session::IdleLights>(
            *link, session::IdleLightsStateFile(session->Context().UserData().folder));
}

bool IdleLightsView::WantDark() const
{
    // Each cause counts only with its own setting. If the desktop is idle and locked with both
    // settings on, unlocking alone leaves the result true.
    return (idle_ && Enabled()) || (locked_ && LockEnabled());
}

void IdleLightsView::ApplyTexts(const TextLookup& text)
{
    trayAction_.setText(text(settings::textkey::TRAY_IDLE_LIGHTS));
    lockAction_.setText(text(settings::textkey::TRAY_LOCK_LIGHTS));
    trayAction_.setToolTip(Enabled() ? SourceText(text) : QString());
}

void IdleLightsView::OnIdle(bool idle)
{
    idle_ = idle;
    Reconcile();
}

void IdleLightsView::OnLocked(bool locked)
{
    locked_ = locked;
    Reconcile();
}

void IdleLightsView::OnSleep(bool sleeping)
{
    // A repeated notice would otherwise pause or resume the link a second time.
    if (sleeping == sleeping_)
        return;
    sleeping_ = sleeping;
    // Pausing waits for an exchange in flight; from then on the keyboard gets nothing.
    if (link_)
        link_->SetPaused(sleeping);
    // The link is resumed first, since Reconcile may write to it. Idle and lock changes that came
    // during sleep were only recorded and take effect now.
    if (!sleeping)
        Reconcile();
}

void IdleLightsView::Reconcile()
{
    // Without a session there is nothing to control, and during sleep the keyboard must get no
    // writes.
    if (!lights_ || sleeping_)
        return;
    if (WantDark())
        lights_->GoDark();
    else
        lights_->Restore();
}

// Unlike Reconcile, this ignores WantDark. idle_ and locked_ keep their values, so a later
// Reconcile can darken the lights again.
void IdleLightsView::Restore()
{
    if (lights_ && !sleeping_)
        lights_->Restore();
}

QString IdleLightsView::SourceName() const
{
    // Follows the order of StartAnySource, which keeps only the source that started.
    if (waylandIdle_)
        return waylandIdle_->ProtocolName();
    if (busIdle_ && busIdle_->Watching() == desktop::DBusIdleSource::Kind::GnomeIdleMonitor)
        return QStringLiteral("org.gnome.Mutter.IdleMonitor");
    if (busIdle_ && busIdle_->Watching() == desktop::DBusIdleSource::Kind::ScreenSaver)
        return QStringLiteral("org.freedesktop.ScreenSaver");
    if (x11Idle_)
        return QStringLiteral("MIT-SCREEN-SAVER");
    return {};
}

QString IdleLightsView::SourceText(const TextLookup& text) const
{
    const QString name = SourceName();
    return name.isEmpty() ? text(settings::textkey::IDLE_SOURCE_NONE)
                          : FormatText(text(settings::textkey::IDLE_SOURCE), name);
}

// Tries the sources from the most specific to the most general and keeps the first that works. The
// delay is read here, so a changed setting counts from the next start; 5 minutes are passed on as
// 300000 ms.
void IdleLightsView::StartAnySource()
{
    StopSource();
    const std::chrono::milliseconds delay = std::chrono::minutes(DelayMinutes());
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        wayland_ = std::make_unique<desktop::WaylandConnection>();
        auto source = std::make_unique<desktop::WaylandIdleSource>(*wayland_);
        if (source->IsAvailable()) {
            // Each source is connected before it starts, so a report made during Start is not
            // lost.
            connect(source.get(), &desktop::WaylandIdleSource::idleChanged, this, &IdleLightsView::OnIdle);
            source->Start(delay);
            waylandIdle_ = std::move(source);
            return;
        }
        // The source uses the connection by reference and must be destroyed before it.
        source.reset();
        wayland_.reset();
    }
    busIdle_ = std::make_unique<desktop::DBusIdleSource>();
    connect(busIdle_.get(), &desktop::DBusIdleSource::idleChanged, this, &IdleLightsView::OnIdle);
    // None means that no bus service took the watch; the object is then dropped so that SourceName
    // does not consult it.
    if (busIdle_->Start(delay) != desktop::DBusIdleSource::Kind::None)
        return;
    busIdle_.reset();
    // An X11 session without a screen-saver service: the X server's own idle time.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    x11Idle_ = std::make_unique<X11IdleSource>();
    if (!x11Idle_->IsAvailable()) {
        x11Idle_.reset();
        return;
    }
    connect(x11Idle_.get(), &X11IdleSource::idleChanged, this, &IdleLightsView::OnIdle);
    x11Idle_->Start(delay);
}

void IdleLightsView::StartSource()
{
    StartAnySource();
    const QString name = SourceName();
    if (name.isEmpty())
        qWarning("Lights off when idle: no idle source answers on this desktop; only SetIdle on the "
                 "session bus puts the lights out");
    else
        qInfo("Lights off when idle: the idle source is %s", qPrintable(name));
    // Also emitted when no source was found, so that listeners can show that.
    emit sourceChanged();
}

// Destroying a source also ends its connection to OnIdle. The Wayland source goes before the
// connection it refers to. idle_ is left alone, and callers that need it cleared do so themselves.
void IdleLightsView::StopSource()
{
    waylandIdle_.reset();
    wayland_.reset();
    busIdle_.reset();
    x11Idle_.reset();
}

} // namespace vexlo::ui
