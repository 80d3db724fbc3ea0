// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QApplication;

namespace vexlo::ui {

// The program's one name, in every window title, message box and the menu entry.
inline constexpr const char* kProgramDisplayName = "Vexlo";

// The application object: owns everything the program keeps for its run (paths, settings
// stores, texts, the device link and its threads, the single-instance socket, the main
// window) and runs start-up, the message loop and the exit sequence.
class CVexloApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        QStringList arguments; // without the program name
        QString executable; // empty: the running executable
        QString instanceSocketPath; // empty: the per-user default
    };
    explicit CVexloApp(Options options);
    ~CVexloApp() override;

    // Start-up, then the message loop. Returns the process exit code: 0 also when a running
    // instance took over, or when a skin picture the window cannot do without is missing.
    int Run(QApplication& app);

private:
    // The session bus object, the focus source of automatic switching and its note for vexloctl.
    void StartDesktopLinks();
    struct State;
    Options options_;
    std::unique_ptr<State> state_;
};

} // namespace vexlo::ui
