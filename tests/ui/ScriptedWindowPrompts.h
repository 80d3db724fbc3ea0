#pragma once

#include "ui/common/WindowPrompts.h"

#include <deque>
#include <string>
#include <vector>

namespace vexlo::ui {

// The window's prompts with scripted answers in place of modal dialogs: the questions are
// recorded and answered from the queues (missing answers: No, cancelled), while progress,
// exit and dialog closing still reach the window.
class ScriptedWindowPrompts : public WindowPrompts {
public:
    using WindowPrompts::WindowPrompts;

    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<std::filesystem::path>> fileAnswers;
    std::vector<std::string> asked; // text keys of questions and messages, in order
    std::vector<session::ProgramStart> started; // programs the window was asked to start

    bool AskYesNo(std::string_view textKey) override
    {
        asked.emplace_back(textKey);
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void ShowMessage(std::string_view textKey, std::string_view, bool) override
    {
        asked.emplace_back(textKey);
    }
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice&) override
    {
        asked.emplace_back("file");
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    bool AskOkCancel(std::string_view text, std::string_view) override
    {
        asked.emplace_back(text);
        return false;
    }
    void StartProgram(const session::ProgramStart& program) override { started.push_back(program); }
};

} // namespace vexlo::ui
