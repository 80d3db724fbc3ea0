// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "session/SessionPrompts.h"

#include <QString>
#include <functional>

class QWidget;

namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

// The Qt name filter of a file dialog's filter "description|patterns|...||": a description
// that shows its patterns already ("(*.vxl)") is taken as it is, others get them appended
// ("Profiles|*.vxl" -> "Profiles (*.vxl)"); filters are joined by ";;".
QString QtFileFilter(const std::string& filter);

// Asks question over owner, titled with the owner's title, with Yes and No (No the default);
// the text is shown as it is, never as markup. True on Yes.
bool AskYesNoOver(QWidget* owner, const QString& question);

// What the window does on the session's requests that are not questions.
struct PromptHandlers {
    std::function<void(int exitCode)> exitProgram;
    std::function<void(bool shown)> showProgress;
    std::function<void()> closeEditingDialogs;
};

// The answer to the question asked when the user ends the program with edits not applied.
enum class ExitChoice {
    ApplyFirst, // Yes
    Discard, // No: exit without them
    Stay, // Cancel: the program goes on
};

// The session's questions answered with modal message boxes and file dialogs over an owner
// window (Yes/No boxes default to No); its requests go to the handlers. Tests derive a
// scripted variant that overrides the questions and keeps the handlers.
class WindowPrompts : public session::SessionPrompts {
public:
    // owner: parent and caption of the boxes; texts may be null ("#Error").
    WindowPrompts(QWidget* owner, const settings::Texts* texts, std::function<int()> languageIndex);

    void SetHandlers(PromptHandlers handlers) { handlers_ = std::move(handlers); }

    bool AskYesNo(std::string_view textKey, std::string_view argument = {}) override;
    void ShowMessage(std::string_view textKey, std::string_view argument = {}, bool topmost = false) override;
    // A file dialog that opens in StartFolder of the folder of the last file chosen here.
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice& choice) override;
    // lastFolder when it is a folder, else the user's documents folder when there is one,
    // else the home folder.
    static QString StartFolder(const QString& lastFolder);
    bool AskOkCancel(std::string_view text, std::string_view caption) override;
    void StartProgram(const session::ProgramStart& program) override;
    // The window's own question before tray Exit or the close button with edits not applied:
    // a Yes/No/Cancel box with "EXIT_PENDING_PROMPT"; Cancel is the default button.
    virtual ExitChoice AskApplyBeforeExit();

    // The box telling that the keyboard's factory key map could not be read (the earlier one
    // stays in use).
    void ShowDefaultMatrixNote();

    void ExitProgram(int exitCode) final;
    void ShowProgress(bool shown) final;
    void CloseEditingDialogs() final;

protected:
    // The text of a key of section "TEXT" in the current language.
    QString Text(std::string_view key) const;
    // The same with a non-empty argument filling its "%s" (or, for a number, its "%d").
    QString TextWith(std::string_view key, std::string_view argument) const;
    int LanguageIndex() const;

private:
    QWidget* owner_;
    const settings::Texts* texts_;
    std::function<int()> languageIndex_;
    PromptHandlers handlers_;
    QString lastFolder_; // of the last file chosen; empty before the first
};

} // namespace vexlo::ui
