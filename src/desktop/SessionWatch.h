// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vexlo::desktop {

// The desktop's own moments as logind and the screen savers tell them: the user's session
// locked and unlocked (org.freedesktop.login1.Session's Lock/Unlock and LockedHint on the
// system bus; ActiveChanged of org.freedesktop.ScreenSaver and org.gnome.ScreenSaver on the
// session bus), and the machine about to sleep and woken (the login1 Manager's
// PrepareForSleep). While it watches sleep it holds a delay inhibitor, so that logind waits
// (at most its InhibitDelayMaxSec) until sleepChanged(true) has been handled. Event-driven.
// The window's thread only.
class SessionWatch : public QObject {
    Q_OBJECT
public:
    explicit SessionWatch(QObject* parent = nullptr);
    ~SessionWatch() override;

    // Subscribes to the signals. The session is $XDG_SESSION_ID's, else the one logind gives
    // for this process. False when neither logind nor a screen saver can be subscribed to.
    bool Start();
    void Stop();
    // Locked by any of the sources.
    bool Locked() const { return sessionLocked_ || screenSaverActive_; }
    bool Sleeping() const { return sleeping_; }
    // The session's object path ("" when logind does not answer).
    const QString& SessionPath() const { return sessionPath_; }

signals:
    void lockedChanged(bool locked);
    // true: about to sleep; false: woken. The delay inhibitor is given back after the
    // handlers of true ran, and taken again on waking.
    void sleepChanged(bool sleeping);

private slots:
    void OnSessionLock();
    void OnSessionUnlock();
    void OnSessionProperties(
        const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void OnScreenSaverActive(bool active);
    void OnPrepareForSleep(bool sleeping);

private:
    void SetSessionLocked(bool locked);
    void TakeSleepDelay();
    void Report(bool wasLocked);

    QString sessionPath_;
    bool started_ = false;
    bool sessionLocked_ = false;
    bool screenSaverActive_ = false;
    bool sleeping_ = false;
    QDBusUnixFileDescriptor sleepDelay_;
};

} // namespace vexlo::desktop
