// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app/CVexloApp.h"

#include "desktop/DesktopBus.h"
#include "device/DeviceLink.h"
#include "device/KeyEventListener.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceState.h"
#include "device/TerminationSignals.h"
#include "device/hidraw/HidrawBackend.h"
#include "session/ConfigSession.h"
#include "session/SafetyCopies.h"
#include "session/StoredFiles.h"
#include "settings/AppPaths.h"
#include "settings/InstanceSocket.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"
#include "ui/app/CommandLine.h"
#include "ui/app/DesktopLinks.h"
#include "ui/app/HelpPage.h"
#include "ui/app/SingleInstance.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/common/WindowMessages.h"
#include "ui/keyeditor/Vexlo_DlgComposite.h"
#include "ui/mainwindow/CVexloDlg.h"
#include "ui/mainwindow/PresenceBridge.h"
#include "ui/sdkserver/SdkServerView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace vexlo::ui {

namespace {
constexpr const char* kApplicationTitle = "Vexlo";
constexpr const char* kSimulatorMemoryFile = "simulated-keyboard.mem";
// The KWin script inside the program folder (installed from packaging/kwin).
constexpr const char* kKWinScriptMain = "kwin/vexlo-focus/contents/code/main.js";
} // namespace

struct CVexloApp::State {
    // SIGTERM (logout), SIGINT and SIGHUP run the exit sequence as /Kill does.
    std::unique_ptr<device::TerminationSignals> termination;
    std::unique_ptr<QSocketNotifier> signalNotifier;
    settings::AppPaths paths;
    settings::RegistryKey programKey;
    std::unique_ptr<settings::LanguageSettings> language;
    std::unique_ptr<settings::Texts> texts;
    std::unique_ptr<settings::FrameworkStore> store;
    settings::UserDataFolder userData;
    std::unique_ptr<SingleInstance> instance;
    // Simulated keyboard (--simulate): a hidraw tree in a private folder.
    std::unique_ptr<QTemporaryDir> simFolder;
    std::unique_ptr<sim::SimHidrawTree> simTree;
    std::shared_ptr<sim::SimKeyboard> simKeyboard;
    std::unique_ptr<device::HidBackend> backend;
    // Kept before the first write to the keyboard; the link's write guard, so made before it.
    std::unique_ptr<session::SafetyCopies> safety;
    std::unique_ptr<device::DeviceLink> link;
    // The main window's configuration session over the link; the window answers its questions.
    std::unique_ptr<session::ConfigSession> session;
    device::PresenceState presence;
    std::unique_ptr<CVexloDlg> window;
    std::unique_ptr<PresenceBridge> bridge;
    std::unique_ptr<device::KeyEventListener> keyEvents;
    std::unique_ptr<device::PresenceMonitor> monitor;
    // The program's object on the session bus, for desktop scripts.
    std::unique_ptr<desktop::DesktopBus> bus;
};

CVexloApp::CVexloApp(Options options)
    : options_(std::move(options))
    , state_(std::make_unique<State>())
{
}

CVexloApp::~CVexloApp()
{
    State& s = *state_;
    s.bus.reset();
    if (s.bridge)
        s.bridge->Close();
    if (s.monitor)
        s.monitor->Stop();
    if (s.keyEvents)
        s.keyEvents->Stop();
    if (s.simKeyboard)
        s.simKeyboard->SaveState((s.userData.folder / kSimulatorMemoryFile).string());
    s.monitor.reset();
    s.keyEvents.reset();
    if (s.window)
        s.window->AttachSession(nullptr, nullptr);
    s.session.reset();
    s.window.reset();
    if (s.simTree)
        s.simTree->Stop();
}

int CVexloApp::Run(QApplication& app)
{
    State& s = *state_;
    const CommandLine line = CommandLine::Parse(options_.arguments);
    // Taken from here on; the window's loop reads them once it runs.
    s.termination = std::make_unique<device::TerminationSignals>();

    // Paths, the program's settings key, the language and the texts.
    std::filesystem::path exe = options_.executable.toStdString();
    if (exe.empty())
        exe = settings::AppPaths::RunningExecutable().value_or(
            std::filesystem::path(QApplication::applicationFilePath().toStdString()));
    s.paths = settings::AppPaths::FromExecutable(exe);
    s.programKey.OpenOrCreate(settings::DefaultStoreFile(), settings::kProgramKeyPath);
    s.language = std::make_unique<settings::LanguageSettings>(s.programKey);
    s.texts = std::make_unique<settings::Texts>(
        s.paths.programFolder, [lang = s.language.get()] { return lang->GetLanguageIndex(); });
    s.store = std::make_unique<settings::FrameworkStore>(settings::DefaultStoreFile(), kApplicationTitle);

    // Single instance: "/Kill" asks a running instance to exit, "/Start" keeps the window in
    // the tray at the first attach; a running instance is shown and this start ends.
    s.instance = std::make_unique<SingleInstance>(options_.instanceSocketPath);
    for (CommandLine::Switch sw : line.switches) {
        if (sw == CommandLine::Switch::Kill) {
            if (s.instance->SignalRunning(WM_EXIT_APP, kTagKill))
                return 0;
        } else {
            s.presence.SetAutoShowDone(true);
        }
    }
    if (s.instance->SignalRunning(WM_SHOW_MAIN, kTagOpen))
        return 0;
    // An instance started at the same moment may have taken the socket meanwhile.
    if (!s.instance->Listen() && s.instance->SignalRunning(WM_SHOW_MAIN, kTagOpen))
        return 0;
    if (QFileInfo(QString::fromStdString(s.paths.daemonFile.string())).isExecutable())
        QProcess::startDetached(QString::fromStdString(s.paths.daemonFile.string()), {});

    // Damaged stored files are kept aside before anything writes them; said once the window
    // runs.
    s.userData = settings::UserDataFolder::Default();
    const std::vector<settings::StoredFileProblem> fileProblems
        = session::KeepDamagedStoredFiles(settings::DefaultStoreFile(), s.userData);

    // The device link over the system's hidraw devices, or over a simulated keyboard.
    settings::EnsureUserDataFolder(s.userData, s.paths);
    if (line.simulate) {
        s.simFolder = std::make_unique<QTemporaryDir>();
        s.simKeyboard = sim::SimKeyboard::Create();
        s.simKeyboard->LoadState((s.userData.folder / kSimulatorMemoryFile).string());
        s.simTree = std::make_unique<sim::SimHidrawTree>(s.simFolder->path().toStdString());
        s.simTree->AddKeyboard(s.simKeyboard);
        std::string error;
        if (s.simTree->Start(&error))
            qInfo("Simulated keyboard: %s (control socket %s)", qPrintable(s.simFolder->path()),
                s.simTree->ControlPath().c_str());
        else
            qWarning("The simulated keyboard could not start: %s", error.c_str());
        s.backend = device::hidraw::MakeHidrawBackend(s.simFolder->path().toStdString());
    } else {
        s.backend = device::hidraw::MakeHidrawBackend();
    }
    s.safety = session::SafetyCopies::OfKeyboardDocuments(
        session::SafetyCopies::DefaultFolder(), s.userData, s.paths.programFolder, *s.texts);
    s.safety->SetEnabled(session::SafetyCopiesSetting(*s.store));
    s.link = std::make_unique<device::DeviceLink>(*s.backend);
    s.link->SetWriteGuard(s.safety.get());

    // The main window: hidden at start; its threads report through the bridge.
    MainWindowEnv env;
    env.programFolder = QString::fromStdString(s.paths.programFolder.string());
    env.mainSkinFile = QString::fromStdString(s.paths.mainSkinFile.string());
    env.skinFolder = QString::fromStdString(s.paths.skinFolder.string());
    env.helpFolder = QString::fromStdString(s.paths.helpFolder.string());
    env.texts = s.texts.get();
    env.store = s.store.get();
    env.languageIndex = [lang = s.language.get()] { return lang->GetLanguageIndex(); };
    env.chosenLanguage = [lang = s.language.get()] { return lang->ChosenLanguageId(); };
    env.chooseLanguage = [lang = s.language.get()](uint32_t id) { return lang->ChooseLanguage(id); };
    env.chooseLanguageError = [lang = s.language.get()] {
        return std::pair { lang->StoreFile(), lang->WriteError() };
    };
    env.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    env.homePage = QUrl(QStringLiteral(VEXLO_HOMEPAGE));
    env.closeInstance = [instance = s.instance.get()] { instance->Close(); };
    s.window = std::make_unique<CVexloDlg>(std::move(env));
    s.window->SetMissingFileHandler([&paths = s.paths](const QString& file) {
        std::fprintf(stderr, "%s\n", paths.MissingFileMessage(file.toStdString()).c_str());
    });
    QObject::connect(s.instance.get(), &SingleInstance::messageReceived, s.window.get(),
        [w = s.window.get()](uint32_t message, uint32_t tag) { w->SendMessage(message, tag); });
    QObject::connect(s.instance.get(), &SingleInstance::focusReported, s.window.get(),
        [w = s.window.get()](
            const session::FocusedWindow& window) { w->autoProfile().Controller().OnFocus(window); });
    QObject::connect(s.window.get(), &CVexloDlg::exitRequested, &app,
        [&app, w = s.window.get()] { app.exit(w->exitCode()); });
    if (s.termination->Valid()) {
        s.signalNotifier = std::make_unique<QSocketNotifier>(s.termination->Fd(), QSocketNotifier::Read);
        QObject::connect(s.signalNotifier.get(), &QSocketNotifier::activated, s.window.get(), [&s] {
            if (s.termination->Take() != 0)
                s.window->SendMessage(WM_EXIT_APP, kTagKill);
        });
    }
    s.session = std::make_unique<session::ConfigSession>(
        session::SessionEnvironment { *s.link, s.window->Prompts(), *s.texts, *s.store, s.userData, s.paths },
        &s.window->EventClock());
    s.session->Context().SetSafetyCopies(s.safety.get());
    s.bridge = std::make_unique<PresenceBridge>(*s.window);
    s.keyEvents = std::make_unique<device::KeyEventListener>(*s.link, s.presence, *s.bridge);
    s.monitor = std::make_unique<device::PresenceMonitor>(*s.link, s.presence, *s.bridge);
    s.keyEvents->Start();
    s.monitor->Start();
    s.window->OnInitDialog();
    s.window->AttachSession(s.session.get(), s.link.get());
    if (!fileProblems.empty())
        QTimer::singleShot(0, s.window.get(), [&s, fileProblems] {
            for (const settings::StoredFileProblem& problem : fileProblems) {
                const settings::FileMessage message = settings::DescribeStoredFileProblem(*s.texts, problem);
                s.window->Prompts().ShowMessage(message.textKey, message.argument);
            }
        });
    StartDesktopLinks();
    if (s.simFolder)
        s.window->sdkServer().SetHidrawRoot(s.simFolder->path());
    s.window->sdkServer().StartIfEnabled();
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}

void CVexloApp::StartDesktopLinks()
{
    State& s = *state_;
    s.bus = std::make_unique<desktop::DesktopBus>();
    QString error;
    if (!s.bus->Register(&error))
        qWarning("Desktop scripts cannot reach this program over the session bus: %s", qPrintable(error));
    ConnectDesktopBus(*s.bus, *s.window);
    AutoProfileController& controller = s.window->autoProfile().Controller();
    controller.SetKWinScriptFile(QString::fromStdString((s.paths.programFolder / kKWinScriptMain).string()));
    controller.StartFocusSource();
    const QString source = FocusSourceName(controller.SourceKind());
    s.bus->SetFocusSource(source);
    settings::WriteFocusSourceNote(source.toStdString());
    settings::WriteDesktopNote(QSystemTrayIcon::isSystemTrayAvailable(), s.bus->Registered());
    qInfo("Automatic profile switching follows the focus through: %s", qPrintable(source));
}

} // namespace vexlo::ui
