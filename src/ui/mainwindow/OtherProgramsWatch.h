// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vexlo::ui {

// Watches the file of the change counters beside the keyboard's lock (inotify through
// QFileSystemWatcher), so that the window follows what another program wrote while it does
// nothing itself: a change asks `look` (ConfigSession::LookForOtherPrograms) within a quarter
// of a second, bursts (a lighting program's frames) once; a look that could not be made (the
// keyboard busy) is asked again a quarter of a second later.
class OtherProgramsWatch : public QObject {
public:
    // look returns false when it could not look.
    OtherProgramsWatch(std::function<bool()> look, QObject* parent);

    // Watches path from now on (empty: nothing).
    void Watch(const QString& path);
    void Stop();
    const QString& Path() const { return path_; }

private:
    void OnChanged();

    std::function<bool()> look_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
};

} // namespace vexlo::ui
