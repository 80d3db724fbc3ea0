// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliContext.h"

#include <algorithm>
#include <fstream>
#include <ostream>

#include "cli/Json.h"
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/KeyboardModels.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/hidraw/HidrawBackend.h"
#include "session/ConfigSession.h"
#include "session/NoKeyboardText.h"
#include "session/SafetyCopies.h"
#include "session/SessionPrompts.h"
#include "session/StoredFiles.h"
#include "settings/AppPaths.h"
#include "settings/FileProblems.h"
#include "settings/SettingsStore.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

namespace vexlo::cli {

namespace {

// Holds what one run of vexloctl shares between its steps: backend, device link, settings, texts
// and session, most of them made on first use and then kept. Control goes down a chain: Attach
// opens the link, which opens the backend, and the status, the factory keymap and the session need
// an open link. Steps return an exit code, and a caller passes on whatever is not kExitDone. Each
// exchange the link reports lands in OnExchange, which counts failures under exchangeMutex_ and
// keeps the text of the first. Finish comes last: it turns noted failures into a message and exit
// code and stores the simulated keyboard's memory.
constexpr std::string_view kProgramName = "vexloctl";
// The window's title, under which the dialog framework keeps its per-user settings.
constexpr const char* kApplicationTitle = "Vexlo";

// A text without a place for the argument still names it.
std::string FillStringArgument(std::string_view text, std::string_view argument)
{
    bool filled = false;
    std::string out = settings::FormatWithString(text, argument, &filled);
    // With the text "Cannot open" and the argument "a.vxl" nothing is filled in, so the result is
    // "Cannot open (a.vxl)". An empty argument adds no empty brackets.
    if (!filled && !argument.empty())
        out += " (" + std::string(argument) + ")";
    return out;
}

std::string HexByte(unsigned value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High digit first: 0xFE gives 15 and 14, so "FE". Higher bits of a larger value are masked
    // away.
    return { kDigits[(value >> 4) & 0xF], kDigits[value & 0xF] };
}

} // namespace

// What the session asks of the window, answered for a command line: the user asked for the
// action already, so every Yes/No question is answered Yes; file dialogs are cancelled (a
// command hands its file to the session itself); messages are printed; nothing is started
// or shown.
class CliContext::Prompts : public session::SessionPrompts {
public:
    explicit Prompts(CliContext& context)
        : context_(context)
    {
    }

    bool AskYesNo(std::string_view, std::string_view) override { return true; }
    void ShowMessage(std::string_view textKey, std::string_view argument, bool) override
    {
        // The key is recorded, not the printed text, so that MessageShown can later tell which
        // message the session gave.
        shown_.emplace_back(textKey);
        context_.Warn(context_.Text(textKey, argument));
    }
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice&) override
    {
        return std::nullopt;
    }
    // Unlike a Yes/No question, this one is answered with Cancel.
    bool AskOkCancel(std::string_view, std::string_view) override { return false; }
    void StartProgram(const session::ProgramStart&) override { }
    void ExitProgram(int) override { }
    void ShowProgress(bool) override { }
    void CloseEditingDialogs() override { }

    // Nothing clears this list, so a key stays in it for the life of the context.
    std::vector<std::string> shown_;

private:
    CliContext& context_;
};

// The presence monitor's reports: the attach reads nothing, and each command reads what it
// needs itself, so there is nothing to do here.
class CliContext::Sink : public device::PresenceSink {
public:
    void ProfileSync() override { }
    void KeyboardRemoved() override { }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }
};

struct CliContext::Environment {
    settings::AppPaths paths;
    settings::RegistryKey programKey;
    // Null until Store() is first called; commands that need no settings do not build it.
    std::unique_ptr<settings::FrameworkStore> store;
};

CliContext::CliContext(GlobalOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options))
    , out_(out)
    , err_(err)
    , env_(std::make_unique<Environment>())
{
    Environment& e = *env_;
    // If the running executable cannot be determined, the bare program name stands in as its path.
    e.paths = settings::AppPaths::FromExecutable(
        settings::AppPaths::RunningExecutable().value_or(std::filesystem::path(kProgramName)));
    // Only read: the window is the program that writes the store; a read creates nothing.
    e.programKey.OpenReadOnly(settings::DefaultStoreFile(), settings::kProgramKeyPath);
    // Key names, mode names and messages are the command line's interface to scripts (and to
    // the completions made from the English file): English, whatever the window's language.
    texts_ = std::make_unique<settings::Texts>(e.paths.programFolder);
    // Prompts keeps a reference to this context and prints through it, so it must not be used
    // after the context is gone.
    prompts_ = std::make_unique<Prompts>(*this);
    sink_ = std::make_unique<Sink>();
}

CliContext::~CliContext()
{
    // The session was built on *link_, so it goes first. The link goes next, while the backend,
    // the safety copies and this object, to which it holds references or callbacks, still exist.
    // The explicit resets keep this order whatever the order of the members.
    session_.reset();
    link_.reset();
}

// Returns the code it was given, so a caller can print and leave in one statement. A keyboard
// failure told here is marked as reported, which keeps Finish from printing a second message about
// it.
int CliContext::Fail(int code, std::string_view message)
{
    if (code == kExitKeyboardFailed) {
        // The inner block releases the lock before Warn, which takes the same mutex.
        const std::lock_guard lock(exchangeMutex_);
        keyboardFailureReported_ = true;
    }
    Warn(message);
    return code;
}

void CliContext::Warn(std::string_view message)
{
    // The trace lines of OnExchange go to the same stream from other threads; the lock keeps lines
    // from mixing.
    const std::lock_guard lock(exchangeMutex_);
    err_ << kProgramName << ": " << message << '\n';
    err_.flush();
}

std::string CliContext::FileError(const std::filesystem::path& file, const std::error_code& error) const
{
    return settings::DescribeFileError(*texts_, file, error);
}

std::string CliContext::Text(std::string_view textKey, std::string_view argument) const
{
    // A key the language file lacks is printed itself, with the argument in brackets behind it, so
    // the user still sees which message was meant.
    const std::string text = texts_->GetText(textKey);
    if (text == settings::kMissingText)
        return FillStringArgument(std::string(textKey), argument);
    return FillStringArgument(text, argument);
}

const std::filesystem::path& CliContext::ProgramFolder() const
{
    return env_->paths.programFolder;
}

int CliContext::RequireLanguageFile()
{
    const std::filesystem::path file = texts_->LanguageFile(texts_->LanguageIndex());
    // Opening the file, rather than asking whether it exists, also catches one the user may not
    // read.
    if (std::ifstream(file).good())
        return kExitDone;
    return Fail(kExitBadFile, "cannot read the language file '" + file.string() + "', which names the keys");
}

int CliContext::OpenBackend()
{
    // Later calls find the backend and do nothing. It is assigned only once all checks have
    // passed, so a call after a failure goes through them again.
    if (backend_)
        return kExitDone;
    if (!options_.simulate) {
        backend_ = device::hidraw::MakeHidrawBackend();
        return kExitDone;
    }
    const device::KeyboardModel* model = nullptr;
    for (const device::KeyboardModel& m : device::SupportedKeyboardModels())
        if (m.productId == options_.modelProduct)
            model = &m;
    if (!model)
        return Fail(kExitUsage, "--model takes 5004 or 5000");
    simKeyboard_ = sim::SimKeyboard::Create(model->vendorId, model->productId);
    const std::filesystem::path& state = options_.stateFile;
    std::error_code ec;
    // A missing file is no error: exists() returns false with ec clear, and the simulated keyboard
    // starts with the memory Create gave it. Any other trouble in looking sets ec and ends in the
    // branch below.
    if (!state.empty() && std::filesystem::exists(state, ec)) {
        if (!simKeyboard_->LoadState(state.string()))
            return Fail(kExitBadFile,
                "'" + state.string()
                    + "' is not the memory of a simulated keyboard of this model (see --model)");
    } else if (ec) {
        return Fail(kExitBadFile, "cannot read '" + state.string() + "': " + ec.message());
    }
    // Set only after the refusals above, so a file that could not be loaded is not marked for
    // overwriting in Finish.
    keepSimState_ = !state.empty();
    backend_ = std::make_unique<sim::SimHidBackend>(simKeyboard_);
    return kExitDone;
}

device::HidBackend& CliContext::Backend()
{
    // Needs an earlier OpenBackend that returned kExitDone; the pointer is not checked.
    return *backend_;
}

int CliContext::OpenLink()
{
    if (link_)
        return kExitDone;
    if (const int opened = OpenBackend(); opened != kExitDone)
        return opened;
    // The link works on *backend_ by reference, so the backend must outlive it.
    link_ = std::make_unique<device::DeviceLink>(*backend_);
    safety_ = session::SafetyCopies::OfKeyboardDocuments(session::SafetyCopies::DefaultFolder(),
        settings::UserDataFolder::Default(), ProgramFolder(), Texts());
    safety_->SetEnabled(!options_.noSafetyCopy);
    // Without a settings file the copies are on; a command that only reads makes none.
    safety_->SetEnabledCheck([this] {
        std::error_code ec;
        // When the lookup fails, exists() also returns false, so the copies stay on in that case
        // too. Without a file the right side is skipped and no store is built.
        return !std::filesystem::exists(settings::DefaultStoreFile(), ec)
            || session::SafetyCopiesSetting(Store());
    });
    // The link gets a bare pointer; safety_ must stay in place as long as the link may write.
    link_->SetWriteGuard(safety_.get());
    link_->SetExchangeObserver(
        [this](std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply, int result) {
            OnExchange(request, reply, result);
        });
    // No window opens on the first attach.
    presence_.SetAutoShowDone(true);
    return kExitDone;
}

int CliContext::Attach()
{
    if (link_ && link_->KeyboardConnected())
        return kExitDone;
    if (const int opened = OpenLink(); opened != kExitDone)
        return opened;
    device::PresenceMonitor monitor(*link_, presence_, *sink_);
    monitor.SetAttachReads(false);
    // False means the search itself failed. A search that ran but found no usable keyboard returns
    // true and is told apart below by KeyboardConnected.
    if (!monitor.PresenceStep())
        return Fail(kExitNoKeyboard, "the list of HID devices cannot be read");
    if (link_->KeyboardConnected())
        return kExitDone;

    // The window tells the same when it opens without a keyboard.
    const device::ScanFailure failure = link_->LastScanFailure();
    // With no device found or no reason recorded, the general prompt is enough; other reasons get
    // a text with the path and what was found there.
    if (failure.reason == device::OpenFailure::Absent || failure.reason == device::OpenFailure::None)
        return Fail(kExitNoKeyboard, Text(settings::textkey::MAIN_NO_DEVICE_PROMPT));
    return Fail(
        kExitNoKeyboard, session::NoKeyboardText(*texts_, failure.reason, failure.path, failure.found));
}

device::DeviceLink& CliContext::Link()
{
    // Needs a successful OpenLink or Attach first, as do ReadStatus, ReadFactoryKeymap and
    // Session, which use the link unchecked.
    return *link_;
}

void CliContext::CheckStoredFiles()
{
    if (storedFilesChecked_)
        return;
    // Store and Session both come through here; the flag makes the check run, and its warnings
    // appear, once per context.
    storedFilesChecked_ = true;
    for (const settings::StoredFileProblem& problem :
        session::KeepDamagedStoredFiles(settings::DefaultStoreFile(), settings::UserDataFolder::Default())) {
        const settings::FileMessage message = settings::DescribeStoredFileProblem(*texts_, problem);
        Warn(Text(message.textKey, message.argument));
    }
}

const settings::FrameworkStore& CliContext::Store()
{
    // The stored files are checked before the store is built from one of them.
    CheckStoredFiles();
    if (!env_->store)
        env_->store
            = std::make_unique<settings::FrameworkStore>(settings::DefaultStoreFile(), kApplicationTitle);
    return *env_->store;
}

int CliContext::ReadStatus()
{
    if (statusRead_)
        return kExitDone;
    // No message is printed here: the observer has noted the failed exchange, and Finish reports
    // it. The flag stays false, so the next call asks the keyboard again.
    if (device::CmdGetStatus(*link_, status_) != device::kCommandOk)
        return kExitKeyboardFailed;
    statusRead_ = true;
    link_->SetMacroCapacity(
        std::uint32_t(status_[device::kStatusMacroCapacityOffset]) * device::kMacroCapacityUnit);
    // A profile number outside 0 to kProfileCount - 1 leaves the cache as it was; if that is
    // negative, ActiveProfile reports it.
    if (const int profile = status_[device::kStatusActiveProfileOffset]; profile < device::kProfileCount)
        link_->SetActiveProfileCache(profile);
    return kExitDone;
}

int CliContext::ActiveProfile(int* profile)
{
    if (const int read = ReadStatus(); read != kExitDone)
        return read;
    *profile = link_->ActiveProfileCache();
    // *profile is already set here, so on this failure the caller holds a negative number; when
    // the status read fails it is left untouched.
    if (*profile < 0)
        return Fail(kExitKeyboardFailed, "the keyboard does not tell its active profile");
    return kExitDone;
}

int CliContext::ReadFactoryKeymap()
{
    if (factoryKeymapRead_)
        return kExitDone;
    std::array<std::uint8_t, device::kKeymapBufferSize> keymap {};
    if (device::CmdReadDefaultKeymap(*link_, keymap) != device::kCommandOk)
        return kExitKeyboardFailed;
    // The link keeps the keymap for later users, so one read per context is enough.
    link_->SetDefaultKeymap(keymap);
    factoryKeymapRead_ = true;
    return kExitDone;
}

int CliContext::AttachForWholeImage()
{
    if (const int attached = Attach(); attached != kExitDone)
        return attached;
    if (const int read = ReadFactoryKeymap(); read != kExitDone)
        return read;
    // The number itself is dropped; the call is made to read the status and to fail when the
    // active profile is unknown.
    int active = -1;
    return ActiveProfile(&active);
}

session::SafetyCopies& CliContext::Safety()
{
    return *safety_;
}

session::ConfigSession& CliContext::Session()
{
    if (!session_) {
        // Comes before the user data folder is set up and the session reads from it.
        CheckStoredFiles();
        Environment& e = *env_;
        const settings::UserDataFolder userData = settings::UserDataFolder::Default();
        settings::EnsureUserDataFolder(userData, e.paths);
        session_ = std::make_unique<session::ConfigSession>(
            session::SessionEnvironment { *link_, *prompts_, *texts_, Store(), userData, e.paths });
        // Another bare pointer to safety_, and one more reason why the session is destroyed early.
        session_->Context().SetSafetyCopies(safety_.get());
    }
    return *session_;
}

int CliContext::SyncWindow()
{
    return ReadIntoSession([](session::ConfigSession& session) { session.OnProfileSync(); });
}

int CliContext::ReadForReset()
{
    return ReadIntoSession([](session::ConfigSession& session) { session.ReadForReset(); });
}

int CliContext::ReadIntoSession(const std::function<void(session::ConfigSession&)>& read)
{
    if (const int done = ReadFactoryKeymap(); done != kExitDone)
        return done;
    if (const int done = ReadStatus(); done != kExitDone)
        return done;
    // The session's reads return no result here, so success is judged by the failure count: 2
    // before and 3 after means this read failed, while the 2 older failures do not count against
    // it.
    const int failedBefore = FailedExchanges();
    read(Session());
    if (FailedExchanges() > failedBefore)
        return kExitKeyboardFailed;
    if (link_->ActiveProfileCache() < 0)
        return Fail(kExitKeyboardFailed, "the keyboard does not tell its active profile");
    return kExitDone;
}

void CliContext::PrintJson(const nlohmann::ordered_json& document)
{
    out_ << JsonLine(document) << '\n';
}

int CliContext::FailedExchanges() const
{
    const std::lock_guard lock(exchangeMutex_);
    return failedExchanges_;
}

void CliContext::ForgetFailures()
{
    // Finish then reports only what fails after this point.
    const std::lock_guard lock(exchangeMutex_);
    failedExchanges_ = 0;
    firstFailure_.clear();
}

bool CliContext::MessageShown(std::string_view textKey) const
{
    const auto& shown = prompts_->shown_;
    return std::find(shown.begin(), shown.end(), textKey) != shown.end();
}

void CliContext::OnExchange(
    std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply, int result)
{
    // A request too short to hold a command byte is named as command 0.
    const unsigned command = request.size() > device::kCommandOffset ? request[device::kCommandOffset] : 0;
    // Two levels in one value: a transport failure as it is, otherwise the status in the reply. It
    // is kCommandOk only when the exchange worked and the keyboard accepted the command.
    const int status = result == device::kCommandOk ? device::ReplyStatus(reply) : result;
    // The server, its frame writer and the presence monitor exchange on threads of their own.
    const std::lock_guard lock(exchangeMutex_);
    // Traced before the return for success below, so good exchanges show as well.
    if (options_.trace) {
        err_ << "> " << HexBytes(request) << '\n';
        if (result == device::kCommandOk)
            err_ << "< " << HexBytes(reply) << '\n';
        else if (result == device::kCommandBusy)
            err_ << "! not sent: the keyboard is busy\n";
        else
            err_ << "! " << (result == device::kCommandWriteFailed ? "write failed" : "no reply") << '\n';
    }
    if (status == device::kCommandOk)
        return;
    // The first failure sees 0 and goes on to build its text; the second sees 1 and returns. Later
    // failures are often only consequences, so they are just counted.
    if (failedExchanges_++ > 0)
        return;
    const std::string name = "command " + std::to_string(command);
    // The order matters: a write failure is explained by the safety copies' own error if they have
    // one, and only otherwise as a plain write failure. The last branch is reached when a reply
    // came but carried a refusing status.
    if (result == device::kCommandBusy)
        firstFailure_ = BusyMessage();
    else if (result == device::kCommandWriteFailed && safety_ && !safety_->LastError().empty())
        firstFailure_ = safety_->LastError();
    else if (result == device::kCommandWriteFailed)
        firstFailure_ = "the request of " + name + " could not be written to the keyboard";
    else if (result != device::kCommandOk)
        firstFailure_ = "the keyboard did not answer " + name;
    else
        firstFailure_ = "the keyboard refused " + name + " (status 0x"
            + HexByte(status == device::kCommandStatusFF ? device::kReplyStatusFF : device::kReplyStatusFE)
            + ")";
}

std::string CliContext::BusyMessage() const
{
    // Called from OnExchange with exchangeMutex_ held, so nothing here may take that mutex.
    const std::string holder = link_ ? link_->BusyHolder() : std::string();
    return "the keyboard is in use by " + (holder.empty() ? std::string("another program") : holder)
        + "; try again when it has finished";
}

int CliContext::Finish(int code)
{
    std::string failure;
    {
        const std::lock_guard lock(exchangeMutex_);
        // Other exit codes keep their own meaning and message. A command that ended with kExitDone
        // although a request failed is turned into a keyboard failure. With 3 failures the text is
        // the first one plus "(and 2 more requests failed)".
        if (failedExchanges_ > 0 && (code == kExitDone || code == kExitKeyboardFailed)
            && !keyboardFailureReported_) {
            failure = firstFailure_;
            if (failedExchanges_ > 1)
                failure += " (and " + std::to_string(failedExchanges_ - 1) + " more requests failed)";
        }
    }
    // Outside the block above, because Fail locks the mutex again.
    if (!failure.empty())
        code = Fail(kExitKeyboardFailed, failure);
    // The memory is saved even when the command failed, since earlier requests may have changed
    // it. If saving fails too, its message is printed but the earlier exit code wins.
    if (keepSimState_ && simKeyboard_ && !simKeyboard_->SaveState(options_.stateFile.string())) {
        const int failed = Fail(kExitBadFile,
            "cannot write the simulated keyboard's memory to '" + options_.stateFile.string() + "'");
        if (code == kExitDone)
            code = failed;
    }
    err_.flush();
    out_.flush();
    return code;
}

} // namespace vexlo::cli
