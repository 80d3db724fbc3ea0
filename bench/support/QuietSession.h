// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "device/PresenceSink.h"
#include "session/SessionPrompts.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vexlo::bench {

// A window that takes the presence monitor's reports and does nothing with them.
class NullPresenceSink : public device::PresenceSink {
public:
    void ProfileSync() override { }
    void KeyboardRemoved() override { }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }
};

// A user who answers every question with No or Cancel and sees no message.
class SilentPrompts : public session::SessionPrompts {
public:
    bool AskYesNo(std::string_view, std::string_view) override { return false; }
    void ShowMessage(std::string_view, std::string_view, bool) override { }
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice&) override
    {
        return std::nullopt;
    }
    bool AskOkCancel(std::string_view, std::string_view) override { return false; }
    void StartProgram(const session::ProgramStart&) override { }
    void ExitProgram(int) override { }
    void ShowProgress(bool) override { }
    void CloseEditingDialogs() override { }
};

} // namespace vexlo::bench
