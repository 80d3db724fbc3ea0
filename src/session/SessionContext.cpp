// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/SessionContext.h"

#include "session/SafetyCopies.h"
#include "settings/TextKeys.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "lighting/ModeTable.h"
#include "profiles/ProfileCache.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>

namespace vexlo::session {

// Forwards every prompt with the open batches set aside, so that an operation the event
// loop of a modal question runs reports its changes when it ends.
class SessionContext::PromptsOutsideBatch : public SessionPrompts {
public:
    PromptsOutsideBatch(SessionContext& context, SessionPrompts& prompts)
        : context_(context)
        , prompts_(prompts)
    {
    }

    bool AskYesNo(std::string_view textKey, std::string_view argument) override
    {
        return Outside([&] { return prompts_.AskYesNo(textKey, argument); });
    }
    void ShowMessage(std::string_view textKey, std::string_view argument, bool topmost) override
    {
        Outside([&] { prompts_.ShowMessage(textKey, argument, topmost); });
    }
    std::optional<std::filesystem::path> ChooseFile(const FileChoice& choice) override
    {
        return Outside([&] { return prompts_.ChooseFile(choice); });
    }
    bool AskOkCancel(std::string_view text, std::string_view caption) override
    {
        return Outside([&] { return prompts_.AskOkCancel(text, caption); });
    }
    void StartProgram(const ProgramStart& program) override
    {
        Outside([&] { prompts_.StartProgram(program); });
    }
    void ExitProgram(int exitCode) override
    {
        Outside([&] { prompts_.ExitProgram(exitCode); });
    }
    void ShowProgress(bool shown) override
    {
        Outside([&] { prompts_.ShowProgress(shown); });
    }
    void CloseEditingDialogs() override
    {
        Outside([&] { prompts_.CloseEditingDialogs(); });
    }

private:
    template <typename Call> std::invoke_result_t<Call> Outside(Call call)
    {
        const int depth = std::exchange(context_.batchDepth_, 0);
        const ChangeSet gathered = std::exchange(context_.gathered_, ChangeSet {});
        ++context_.promptDepth_;
        struct Restore {
            SessionContext& context;
            int depth;
            ChangeSet gathered;
            ~Restore()
            {
                --context.promptDepth_;
                context.batchDepth_ = depth;
                context.gathered_ |= gathered;
            }
        } restore { context_, depth, gathered };
        return call();
    }

    SessionContext& context_;
    SessionPrompts& prompts_;
};

SessionContext::SessionContext(const SessionEnvironment& environment)
    : link_(environment.link)
    , texts_(environment.texts)
    , store_(environment.store)
    , userData_(environment.userData)
    , paths_(environment.paths)
    , prompts_(std::make_unique<PromptsOutsideBatch>(*this, environment.prompts))
{
}

SessionContext::~SessionContext() = default;

SessionPrompts& SessionContext::Prompts() const
{
    return *prompts_;
}

bool SessionContext::OffersUserMode() const
{
    const auto first = statusBlock_.begin() + device::kStatusModeListOffset;
    const auto last = first + device::kStatusModeListSize;
    return std::find(first, last, lighting::kUserMode) != last;
}

int SessionContext::ActiveProfile()
{
    return device::GetCurrentProfile(link_);
}

std::filesystem::path SessionContext::ProfileCachePath() const
{
    return profiles::GetProfileCachePath(userData_, paths_, 0);
}

void SessionContext::SetPendingChanges(bool pending)
{
    pendingRestore_ = pendingRestore_ && pending;
    if (pending == pendingChanges_)
        return;
    pendingChanges_ = pending;
    Changed(SessionChange::ApplyState);
}

void SessionContext::ClearEditHistory()
{
    if (history_.Empty())
        return;
    history_.Clear();
    Changed(SessionChange::EditHistory);
}

void SessionContext::Changed(ChangeSet changes)
{
    gathered_ |= changes;
    if (batchDepth_ == 0)
        Report();
}

void SessionContext::Report()
{
    const ChangeSet changes = std::exchange(gathered_, ChangeSet {});
    if (!changes.Empty() && observer_)
        observer_->OnSessionChanged(changes);
}

bool SessionContext::LookForOtherPrograms(int waitMs)
{
    if (followingOtherPrograms_ || !otherPrograms_ || !link_.KeyboardConnected())
        return true;
    // A question on screen belongs to an operation that looked already; what it does next
    // must not find the view changed under it.
    if (promptDepth_ > 0)
        return false;
    const std::optional<std::uint64_t> settings
        = link_.LookForOtherWriters(device::ChangeArea::Settings, waitMs);
    if (!settings)
        return false;
    const std::uint64_t assignments = link_.OtherWriterTurns(device::ChangeArea::Assignments);
    if (*settings == settingsTurnsSeen_ && assignments == assignmentTurnsSeen_)
        return true;
    const bool assignmentsMoved = assignments != assignmentTurnsSeen_;
    settingsTurnsSeen_ = *settings;
    assignmentTurnsSeen_ = assignments;
    followingOtherPrograms_ = true;
    otherPrograms_(assignmentsMoved);
    followingOtherPrograms_ = false;
    return true;
}

void SessionContext::MarkOtherProgramsSeen()
{
    settingsTurnsSeen_ = link_.OtherWriterTurns(device::ChangeArea::Settings);
    assignmentTurnsSeen_ = link_.OtherWriterTurns(device::ChangeArea::Assignments);
}

SessionContext::Batch::Batch(SessionContext& context, bool lookForOtherPrograms)
    : context_(context)
{
    if (++context_.batchDepth_ == 1 && lookForOtherPrograms)
        context_.LookForOtherPrograms();
}

SessionContext::Batch::~Batch()
{
    if (--context_.batchDepth_ == 0)
        context_.Report();
}

bool SessionContext::KeepDatedCopy()
{
    if (!safety_ || safety_->KeepDatedCopy(link_))
        return true;
    Prompts().ShowMessage(settings::textkey::SAFETY_COPY_FAILED, safety_->LastError());
    return false;
}

} // namespace vexlo::session
