// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/common/TextLookup.h"

#include <QAction>
#include <QObject>
#include <QProcess>
#include <QString>

namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::ui {

// The window's setting "Serve lighting programs": a checkable tray item that runs
// `vexloctl serve` (this computer only, on the Port setting) as a child process while it is
// on, and keeps the choice in the settings store (section SDKSERVER, off by default). The
// server is stopped with SIGTERM when the item is turned off and when the window exits. The
// item follows the server: when it ends by itself (its port is taken, any error) the item
// is turned off and `told` carries the server's own last words. The first time the item is
// turned on, `told` carries what streamed colours cost the keyboard's memory.
// The window's thread only.
class SdkServerView : public QObject {
    Q_OBJECT
public:
    SdkServerView(const settings::FrameworkStore* store, QObject* parent);
    // Stop().
    ~SdkServerView() override;

    QAction& TrayAction() { return trayAction_; }
    // The tray item's text in the language `text` reads.
    void ApplyTexts(const TextLookup& text);
    // The hidraw tree the server looks in (the simulated keyboard's); empty: the system's.
    void SetHidrawRoot(const QString& root) { hidrawRoot_ = root; }
    // The program run as the server; ServerProgram() unless set.
    void SetProgram(const QString& program) { program_ = program; }
    // Starts the server when the setting is on (at the window's start).
    void StartIfEnabled();
    // Ends the server (SIGTERM; waits at most three seconds before it kills it).
    void Stop();
    bool Running() const { return process_.state() != QProcess::NotRunning; }

    // The server program: vexloctl beside the window's executable, in the build tree's
    // cli folder, or on PATH; empty when there is none.
    static QString ServerProgram();

signals:
    // A message for the window: the language text of textKey with its %s filled.
    void told(const QString& textKey, const QString& argument);

private:
    void Start();
    void OnTriggered(bool on);
    void OnErrorOutput();
    void OnFinished(int exitCode, QProcess::ExitStatus status);

    const settings::FrameworkStore* store_;
    QAction trayAction_;
    QProcess process_;
    QString hidrawRoot_;
    QString program_;
    bool stopping_ = false;
    QString lastError_; // the server's last "vexloctl: ..." line
    QByteArray partialLine_;
};

} // namespace vexlo::ui
