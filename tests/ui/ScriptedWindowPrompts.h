// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/common/WindowPrompts.h"

#include <deque>
#include <string>
#include <vector>

namespace vexlo::ui {

// The window's prompts with scripted answers in place of modal dialogs: the questions are
// recorded and answered from the queues (missing answers: No, cancelled, Cancel), while
// progress, exit, dialog closing and program starts still reach the window and the system.
class ScriptedWindowPrompts : public WindowPrompts {
public:
    using WindowPrompts::WindowPrompts;

    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::filesystem::path>> fileAnswers;
    std::deque<bool> okCancelAnswers;
    std::deque<ExitChoice> exitAnswers;
    std::vector<std::string> asked; // text keys of questions and messages, in order
    std::vector<std::string> messageArguments; // the argument of each message, in order
    std::vector<session::FileChoice> fileChoices;
    std::vector<session::ProgramStart> started;

    bool AskYesNo(std::string_view textKey, std::string_view) override
    {
        asked.emplace_back(textKey);
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void ShowMessage(std::string_view textKey, std::string_view argument, bool) override
    {
        asked.emplace_back(textKey);
        messageArguments.emplace_back(argument);
    }
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice& choice) override
    {
        asked.emplace_back("file");
        fileChoices.push_back(choice);
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    bool AskOkCancel(std::string_view text, std::string_view) override
    {
        asked.emplace_back(text);
        if (okCancelAnswers.empty())
            return false;
        const bool answer = okCancelAnswers.front();
        okCancelAnswers.pop_front();
        return answer;
    }
    ExitChoice AskApplyBeforeExit() override
    {
        asked.emplace_back("EXIT_PENDING_PROMPT");
        if (exitAnswers.empty())
            return ExitChoice::Stay;
        const ExitChoice answer = exitAnswers.front();
        exitAnswers.pop_front();
        return answer;
    }
    void StartProgram(const session::ProgramStart& program) override
    {
        started.push_back(program);
        WindowPrompts::StartProgram(program);
    }
};

} // namespace vexlo::ui
