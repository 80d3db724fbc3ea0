// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>

#include "session/AutoProfileRules.h"
#include "settings/InstanceSocket.h"

namespace vexlo::desktop {

inline constexpr const char* kBusName = settings::kSessionBusName;
inline constexpr const char* kBusPath = "/io/github/vexlo/Vexlo";
inline constexpr const char* kBusInterface = "io.github.vexlo.Vexlo1";

// The window a desktop script reported over the bus, its texts bounded as every focus
// report is before it reaches the rules.
session::FocusedWindow ReportedWindow(const QString& appId, const QString& title);

// The program's object on the session bus (interface io.github.vexlo.Vexlo1, described by
// the installed io.github.vexlo.Vexlo1.xml): desktop scripts tell it the focused window
// and idle changes. The session bus is the user's own, so any caller on it is trusted.
// The window's thread only.
class DesktopBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.vexlo.Vexlo1")
    Q_PROPERTY(QString FocusSource READ FocusSource)
public:
    explicit DesktopBus(QObject* parent = nullptr);
    ~DesktopBus() override;

    // Takes the bus name and exports the object. False (with *error) when there is no
    // session bus or another program holds the name.
    bool Register(QString* error = nullptr);
    bool Registered() const { return registered_; }
    // The focus source now used, as the FocusSource property tells it ("wlroots", ...).
    void SetFocusSource(const QString& name) { focusSource_ = name; }
    QString FocusSource() const { return focusSource_; }

public slots:
    Q_SCRIPTABLE void FocusChanged(const QString& app_id, const QString& title);
    Q_SCRIPTABLE void SetIdle(bool idle);

signals:
    void focusReported(const vexlo::session::FocusedWindow& window);
    void idleReported(bool idle);

private:
    bool registered_ = false;
    QString focusSource_;
};

} // namespace vexlo::desktop
