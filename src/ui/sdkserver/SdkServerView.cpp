// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/sdkserver/SdkServerView.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>

#include "sdk/SdkProtocol.h"
#include "sdk/SdkSettings.h"
#include "settings/TextKeys.h"

namespace vexlo::ui {

namespace {

// Runs a command line server as a child process and keeps a checkable tray item, a stored setting
// and that process in step. A click on the item stores the choice and calls Start or Stop;
// StartIfEnabled does the start for a choice stored earlier. The process's error stream is split
// into lines to find a reason, which OnFinished reports through told when the server ends unasked.
// This name is both the file searched for and the prefix of those lines.
constexpr const char* kServerName = "vexloctl";
constexpr const char* kBuildTreeFolder = "../cli"; // the window's folder is build/src/ui
constexpr int kStopWaitMs = 3000;

} // namespace

SdkServerView::SdkServerView(const settings::FrameworkStore* store, QObject* parent)
    : QObject(parent)
    , store_(store)
{
    trayAction_.setCheckable(true);
    trayAction_.setChecked(store_ && sdk::ServerEnabledSetting(*store_));
    // The server's lines (clients coming and going) go where the window's own go; its
    // error stream is read on the way, for the reason it ends with.
    process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // Connected to triggered, which only a user's choice emits: the setChecked(false) in
    // OnFinished therefore does not come back here as a click.
    connect(&trayAction_, &QAction::triggered, this, &SdkServerView::OnTriggered);
    connect(&process_, &QProcess::readyReadStandardError, this, &SdkServerView::OnErrorOutput);
    connect(&process_, &QProcess::finished, this, &SdkServerView::OnFinished);
    // QProcess emits no finished signal when the program could not be started, so that case is
    // passed on by hand. A later crash does emit it and must not be reported twice.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            OnFinished(-1, QProcess::CrashExit);
    });
}

// Stops the server while the members are still alive; QProcess's own destructor would kill it
// without the SIGTERM.
SdkServerView::~SdkServerView()
{
    Stop();
}

// Searches the two folders in the order given and PATH only after both, so a program beside the
// window wins over an installed one.
QString SdkServerView::ServerProgram()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList beside { folder, QDir(folder).filePath(kBuildTreeFolder) };
    const QString found = QStandardPaths::findExecutable(kServerName, beside);
    return found.isEmpty() ? QStandardPaths::findExecutable(kServerName) : found;
}

void SdkServerView::StartIfEnabled()
{
    if (trayAction_.isChecked())
        Start();
}

void SdkServerView::Start()
{
    if (Running())
        return;
    const QString program = program_.isEmpty() ? ServerProgram() : program_;
    if (program.isEmpty()) {
        qWarning("The lighting SDK server cannot start: %s was not found", kServerName);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!hidrawRoot_.isEmpty())
        environment.insert("VEXLO_HIDRAW_ROOT", hidrawRoot_);
    process_.setProcessEnvironment(environment);
    const int port = store_ ? sdk::PortSetting(*store_) : sdk::kDefaultPort;
    lastError_.clear();
    partialLine_.clear();
    process_.start(program, { "serve", "--port", QString::number(port) });
}

void SdkServerView::Stop()
{
    if (!Running())
        return;
    // The waits below can deliver finished, and OnFinished must not take this end for a failure.
    // They block the window's thread, up to 3 seconds before the kill and up to 3 after it.
    stopping_ = true;
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs))
        process_.kill();
    process_.waitForFinished(kStopWaitMs);
    stopping_ = false;
}

void SdkServerView::OnTriggered(bool on)
{
    if (store_)
        sdk::SetServerEnabledSetting(*store_, on);
    if (on && store_ && !sdk::MemoryNoticeShownSetting(*store_)) {
        // Recorded before the notice is sent, so it is given once; without a store it is not given
        // at all.
        sdk::SetMemoryNoticeShownSetting(*store_);
        const int rate = sdk::FrameRateSetting(*store_);
        emit told(QString::fromUtf8(settings::textkey::SDK_SERVER_MEMORY_NOTICE.data(),
                      qsizetype(settings::textkey::SDK_SERVER_MEMORY_NOTICE.size())),
            QString::number(sdk::FrameWritesPerHour(rate)));
    }
    if (on)
        Start();
    else
        Stop();
}

void SdkServerView::OnErrorOutput()
{
    const QByteArray bytes = process_.readAllStandardError();
    // Passed on as it came, as the output is.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    // A read can end in the middle of a line, so the rest waits here. "vexlo" and then "ctl: port
    // in use\n" give the reason "port in use"; a later line with the prefix replaces it.
    partialLine_ += bytes;
    const QByteArray prefix = QByteArray(kServerName) + ": ";
    for (qsizetype end; (end = partialLine_.indexOf('\n')) >= 0;) {
        const QByteArray line = partialLine_.left(end);
        partialLine_.remove(0, end + 1);
        if (line.startsWith(prefix))
            lastError_ = QString::fromUtf8(line.mid(prefix.size()));
    }
}

void SdkServerView::OnFinished(int exitCode, QProcess::ExitStatus status)
{
    if (stopping_ || !trayAction_.isChecked())
        return;
    // Reads what is still in the pipe, as the last line often holds the reason.
    OnErrorOutput();
    QString why = lastError_;
    if (why.isEmpty())
        why = status == QProcess::CrashExit
            ? process_.errorString()
            : QString("%1 ended with exit code %2").arg(kServerName).arg(exitCode);
    trayAction_.setChecked(false);
    if (store_)
        sdk::SetServerEnabledSetting(*store_, false);
    emit told(QString::fromUtf8(settings::textkey::SDK_SERVER_ENDED.data(),
                  qsizetype(settings::textkey::SDK_SERVER_ENDED.size())),
        why);
}

void SdkServerView::ApplyTexts(const TextLookup& text)
{
    trayAction_.setText(text(settings::textkey::TRAY_SDK_SERVER));
}

} // namespace vexlo::ui
