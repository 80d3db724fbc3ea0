// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo::session {

// A file dialog the session asks for (backup, restore, the profile manager's Add and Load).
struct FileChoice {
    enum class Kind { Save, Open };
    Kind kind = Kind::Open;
    std::string defaultExtension; // without the dot: "vxl"
    std::string initialName; // "*.vxl", or a full path to start from
    std::string filter; // "(*.vxl)|*.vxl|(*.*)|*.*||"
    bool overwritePrompt = false;
    bool hideReadOnly = true;
};

// A program the user agreed to start (the firmware updater): started detached, without a
// shell, each argument passed as it is; never waited for.
struct ProgramStart {
    std::filesystem::path file;
    std::vector<std::string> arguments;
    std::filesystem::path workingFolder;
};

// What the session asks of the window: questions, messages, file choices and a few requests.
// The UI implements it with real dialogs; tests script the answers. Every call is made on
// the thread that called into the session and blocks until it is answered.
class SessionPrompts {
public:
    virtual ~SessionPrompts() = default;

    // Yes/No box with the text of textKey in section "TEXT"; No is the default button. A
    // non-empty argument fills the text's one "%s" (a file path). Returns true for Yes.
    virtual bool AskYesNo(std::string_view textKey, std::string_view argument = {}) = 0;

    // OK box with the text of textKey in section "TEXT". When argument is not empty the text
    // is a format with one string argument ("%s") that argument fills; a text without one
    // takes a decimal argument (a limit) as an integer ("%d"). topmost: the box stays
    // above every other window.
    virtual void ShowMessage(std::string_view textKey, std::string_view argument = {}, bool topmost = false)
        = 0;

    // A file dialog; the chosen path, or nullopt when the user cancels.
    virtual std::optional<std::filesystem::path> ChooseFile(const FileChoice& choice) = 0;

    // OK/Cancel box without owner window, with a fixed text and caption (not language keys).
    // Returns true for OK.
    virtual bool AskOkCancel(std::string_view text, std::string_view caption) = 0;

    // Starts a program and returns at once; failures are not reported back.
    virtual void StartProgram(const ProgramStart& program) = 0;

    // Ends the whole program with exitCode (a refused firmware update).
    virtual void ExitProgram(int exitCode) = 0;

    // The progress indicator of Apply: shown when a transfer starts, hidden when it ends.
    virtual void ShowProgress(bool shown) = 0;

    // Closes every open dialog (About box, profile manager, key editor) without applying
    // (keyboard removed).
    virtual void CloseEditingDialogs() = 0;
};

} // namespace vexlo::session
