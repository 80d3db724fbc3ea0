#include "ui/idle/IdleLightsView.h"

#include "desktop/DBusIdleSource.h"
#include "desktop/WaylandConnection.h"
#include "desktop/WaylandIdleSource.h"
#include "session/ConfigSession.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <chrono>

namespace vexlo::ui {

IdleLightsView::IdleLightsView(const settings::FrameworkStore* store, QObject* parent)
    : QObject(parent)
    , store_(store)
{
    trayAction_.setCheckable(true);
    trayAction_.setChecked(Enabled());
    connect(&trayAction_, &QAction::triggered, this, [this](bool on) {
        SetEnabled(on);
        trayAction_.setChecked(Enabled());
    });
    if (Enabled())
        StartSource();
}

IdleLightsView::~IdleLightsView()
{
    StopSource();
}

bool IdleLightsView::Enabled() const
{
    return store_ && store_->GetProfileInt(kIdleLightsSection, "Enabled", 0) == 1;
}

int IdleLightsView::DelayMinutes() const
{
    const int minutes = store_
        ? store_->GetProfileInt(kIdleLightsSection, "DelayMinutes", kDefaultIdleDelayMinutes)
        : kDefaultIdleDelayMinutes;
    return std::clamp(minutes, 1, kMaxIdleDelayMinutes);
}

bool IdleLightsView::SetEnabled(bool on)
{
    const bool stored = store_ && store_->WriteProfileInt(kIdleLightsSection, "Enabled", on ? 1 : 0);
    if (on) {
        StartSource();
    } else {
        StopSource();
        Restore();
    }
    return stored;
}

void IdleLightsView::SetSession(session::ConfigSession* session, device::DeviceLink* link)
{
    lights_.reset();
    if (session && link)
        lights_ = std::make_unique<session::IdleLights>(
            *link, session->Context().UserData().folder / kIdleLightsStateFile);
}

void IdleLightsView::OnIdle(bool idle)
{
    if (!lights_)
        return;
    if (!idle)
        Restore();
    else if (Enabled())
        lights_->GoDark();
}

void IdleLightsView::Restore()
{
    if (lights_)
        lights_->Restore();
}

QString IdleLightsView::SourceName() const
{
    if (waylandIdle_)
        return QStringLiteral("wayland");
    if (busIdle_ && busIdle_->Watching() == desktop::DBusIdleSource::Kind::GnomeIdleMonitor)
        return QStringLiteral("gnome");
    if (busIdle_ && busIdle_->Watching() == desktop::DBusIdleSource::Kind::ScreenSaver)
        return QStringLiteral("screensaver");
    return {};
}

void IdleLightsView::StartSource()
{
    StopSource();
    const std::chrono::milliseconds delay = std::chrono::minutes(DelayMinutes());
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        wayland_ = std::make_unique<desktop::WaylandConnection>();
        auto source = std::make_unique<desktop::WaylandIdleSource>(*wayland_);
        if (source->IsAvailable()) {
            connect(source.get(), &desktop::WaylandIdleSource::idleChanged, this, &IdleLightsView::OnIdle);
            source->Start(delay);
            waylandIdle_ = std::move(source);
            return;
        }
        source.reset();
        wayland_.reset();
    }
    busIdle_ = std::make_unique<desktop::DBusIdleSource>();
    connect(busIdle_.get(), &desktop::DBusIdleSource::idleChanged, this, &IdleLightsView::OnIdle);
    busIdle_->Start(delay);
}

void IdleLightsView::StopSource()
{
    waylandIdle_.reset();
    wayland_.reset();
    busIdle_.reset();
}

} // namespace vexlo::ui
