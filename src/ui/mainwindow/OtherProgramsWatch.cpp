// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/OtherProgramsWatch.h"

namespace vexlo::ui {

namespace {

// Turns change notices for one file into calls of look_. OnChanged starts a single-shot timer, and
// its timeout makes the call and starts the timer again while look_ returns false and a path is
// set.
constexpr int kSettleMs = 250;

} // namespace

OtherProgramsWatch::OtherProgramsWatch(std::function<bool()> look, QObject* parent)
    : QObject(parent)
    , look_(std::move(look))
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // path_ is tested after the call, so a Stop() made inside look_ also ends the retries.
        if (!look_() && !path_.isEmpty())
            settle_.start();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { OnChanged(); });
}

void OtherProgramsWatch::Watch(const QString& path)
{
    // The same path is added again only if the watcher has dropped it.
    if (path == path_ && (path.isEmpty() || watcher_.files().contains(path)))
        return;
    Stop();
    path_ = path;
    if (!path_.isEmpty())
        watcher_.addPath(path_);
}

void OtherProgramsWatch::Stop()
{
    settle_.stop();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    path_.clear();
}

void OtherProgramsWatch::OnChanged()
{
    // A file made anew (the simulator's node re-plugged) drops out of the watch.
    if (!watcher_.files().contains(path_))
        watcher_.addPath(path_);
    // A running timer is not restarted, so steady changes cannot put the look off: changes at 0,
    // 100 and 200 ms give one look at 250 ms.
    if (!settle_.isActive())
        settle_.start();
}

} // namespace vexlo::ui
