// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reading a simulated keyboard's memory with vexloctl, as a user checks the keyboard after
// the program ended.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace vexlo::ui::test {

// Runs the built vexloctl with --json on the simulated keyboard whose memory is the file
// `state`; returns the document it prints (empty when it fails).
inline QJsonObject ReadWithVexloctl(const QString& state, const QStringList& command)
{
    QProcess vexloctl;
    vexloctl.start(VEXLOCTL_PATH, QStringList { "--simulate=" + state, "--json" } + command);
    if (!vexloctl.waitForFinished(30000) || vexloctl.exitStatus() != QProcess::NormalExit
        || vexloctl.exitCode() != 0) {
        ADD_FAILURE() << "vexloctl " << command.join(' ').toStdString() << ": "
                      << vexloctl.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(vexloctl.readAllStandardOutput()).object();
}

} // namespace vexlo::ui::test
