#include "ui/sdkserver/SdkServerView.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "sdk/SdkProtocol.h"
#include "sdk/SdkSettings.h"

namespace vexlo::ui {

namespace {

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
    // The server's lines (clients coming and going) go where the window's own go.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&trayAction_, &QAction::triggered, this, &SdkServerView::OnTriggered);
}

SdkServerView::~SdkServerView()
{
    Stop();
}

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
    process_.start(program, { "serve", "--port", QString::number(port) });
}

void SdkServerView::Stop()
{
    if (!Running())
        return;
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs))
        process_.kill();
    process_.waitForFinished(kStopWaitMs);
}

void SdkServerView::OnTriggered(bool on)
{
    if (store_)
        sdk::SetServerEnabledSetting(*store_, on);
    if (on)
        Start();
    else
        Stop();
}

} // namespace vexlo::ui
