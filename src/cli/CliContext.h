// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "device/Commands.h"
#include "device/KeyboardIds.h"
#include "device/PresenceState.h"

namespace vexlo::device {
class DeviceLink;
class HidBackend;
}
namespace vexlo::session {
class ConfigSession;
class SafetyCopies;
}
namespace vexlo::settings {
class FrameworkStore;
class Texts;
} // namespace vexlo::settings
namespace vexlo::sim {
class SimKeyboard;
}

namespace vexlo::cli {

// Exit codes of vexloctl.
enum ExitCode : int {
    kExitDone = 0,
    kExitKeyboardFailed = 1, // the keyboard refused or did not answer
    kExitUsage = 2,
    kExitNoKeyboard = 3,
    kExitBadFile = 4, // a bad or unreadable (or unwritable) file
};

// The options that come before (or anywhere around) the command.
struct GlobalOptions {
    bool simulate = false;
    std::filesystem::path stateFile; // --simulate=STATE; empty: the memory is not kept
    // --model: product id of the simulated keyboard.
    std::uint16_t modelProduct = device::kModel5004.productId;
    bool trace = false;
    bool json = false;
    bool noSafetyCopy = false; // --no-safety-copy
};

// Everything one run of vexloctl works with, built as the window builds it: the program
// folder and language texts, the HID backend (the system's hidraw tree or a simulated
// keyboard in this process), the device link with its attach, and the configuration
// session. Parts are made on first use, so a command that needs no keyboard touches none.
// Every exchange with the keyboard is watched: a refused or unanswered request makes the
// run end with exit code 1, and with --trace it is printed on the error stream.
class CliContext {
public:
    CliContext(GlobalOptions options, std::ostream& out, std::ostream& err);
    ~CliContext();
    CliContext(const CliContext&) = delete;
    CliContext& operator=(const CliContext&) = delete;

    const GlobalOptions& Options() const { return options_; }
    bool Json() const { return options_.json; }
    std::ostream& Out() { return out_; }
    std::ostream& Err() { return err_; }

    // Prints "vexloctl: <message>" as one line on the error stream and returns code.
    int Fail(int code, std::string_view message);
    // The same line without an exit code (a notice the run goes on after).
    void Warn(std::string_view message);

    const settings::Texts& Texts() const { return *texts_; }
    // The text of a language key in section "TEXT" with its one "%s" filled by argument;
    // without a language file, the key itself followed by the argument.
    std::string Text(std::string_view textKey, std::string_view argument = {}) const;
    // The sentence naming the cause of a failed read or write of `file` (DescribeFileError).
    std::string FileError(const std::filesystem::path& file, const std::error_code& error) const;
    // The folder the language file and skin files are read from.
    const std::filesystem::path& ProgramFolder() const;
    // kExitDone when the language file can be read, else one line and kExitBadFile: key
    // names come from it, so commands that read or write them cannot do without.
    int RequireLanguageFile();

    // Makes the HID backend. With --simulate the keyboard's memory is read from the state
    // file when it exists. Returns kExitDone, or kExitBadFile when the state file cannot be
    // used (it is then never overwritten).
    int OpenBackend();
    device::HidBackend& Backend();

    // Finds and opens the keyboard as the presence monitor does, without its attach reads:
    // each command reads what it needs. Returns kExitDone, kExitNoKeyboard (with why: no
    // keyboard, no access and the fix, no configuration interface) or OpenBackend's failure.
    // Nothing is exchanged yet; --trace prints every exchange that follows.
    int Attach();
    device::DeviceLink& Link();
    // The link over the backend without a scan (Attach makes it when needed); for a command
    // that runs its own presence monitor. Returns kExitDone or OpenBackend's failure.
    int OpenLink();
    device::PresenceState& Presence() { return presence_; }
    // The safety copies of the keyboard, made with the link and its write guard (turned off
    // by --no-safety-copy or the setting). Call OpenLink first.
    session::SafetyCopies& Safety();

    // Reads the status block (once per run; one exchange) and takes the macro capacity and,
    // when the block tells a valid one, the active profile from it. Returns kExitDone or
    // kExitKeyboardFailed.
    int ReadStatus();
    const std::array<std::uint8_t, device::kStatusBlockSize>& Status() const { return status_; }
    // Puts the active profile 0..2 from ReadStatus into *profile. Returns kExitDone, or
    // kExitKeyboardFailed (said in one line when the block tells no valid profile).
    int ActiveProfile(int* profile);
    // Reads the factory key map that key tables are decoded against (once per run). Returns
    // kExitDone or kExitKeyboardFailed.
    int ReadFactoryKeymap();
    // Attach, ReadFactoryKeymap and ActiveProfile: what every command that reads or writes
    // the keyboard's whole image needs first. Returns kExitDone or the first failure.
    int AttachForWholeImage();

    // The window's settings store (made on first use; needs no keyboard).
    const settings::FrameworkStore& Store();
    // The configuration session over the attached keyboard (made on first use, with the
    // per-user data folder prepared as the window prepares it).
    session::ConfigSession& Session();
    // The window's whole attach handling (factory key map, status, image, shown profile,
    // lighting) for a command that needs all of it. Returns kExitDone, or kExitKeyboardFailed
    // when the keyboard failed a request meanwhile or does not tell its active profile.
    int SyncWindow();
    // What `reset` needs of the attach handling (factory key map, status, image, shown
    // profile, the lighting when the panel is on); returns as SyncWindow does.
    int ReadForReset();

    // Prints the document as one line on the output stream.
    void PrintJson(const nlohmann::ordered_json& document);

    // Exchanges the keyboard refused or did not answer so far.
    // Any thread.
    int FailedExchanges() const;
    // For a command that runs until interrupted and says each failure where it happens: the
    // failures so far no longer make Finish end the run with exit code 1.
    void ForgetFailures();

    // True when the session showed the message of textKey during this run.
    bool MessageShown(std::string_view textKey) const;

    // Ends the run: a refused or unanswered exchange turns kExitDone into
    // kExitKeyboardFailed and is named in one line (unless the command said why already);
    // the simulated keyboard's memory is saved to its state file. Returns the exit code.
    int Finish(int code);

private:
    class Prompts;
    class Sink;
    void OnExchange(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply, int result);
    std::string BusyMessage() const;
    // Factory key map and status, then `read` on the session; returns as SyncWindow does.
    int ReadIntoSession(const std::function<void(session::ConfigSession&)>& read);
    // Once per run, before the first use of the stored files: keeps damaged ones aside and
    // says so (and what cannot be read) on stderr.
    void CheckStoredFiles();

    GlobalOptions options_;
    std::ostream& out_;
    std::ostream& err_;

    struct Environment;
    std::unique_ptr<Environment> env_;
    std::unique_ptr<settings::Texts> texts_;
    std::unique_ptr<Prompts> prompts_;
    std::unique_ptr<Sink> sink_;

    std::shared_ptr<sim::SimKeyboard> simKeyboard_;
    bool keepSimState_ = false;
    std::unique_ptr<device::HidBackend> backend_;
    std::unique_ptr<session::SafetyCopies> safety_;
    std::unique_ptr<device::DeviceLink> link_;
    device::PresenceState presence_;
    std::unique_ptr<session::ConfigSession> session_;

    std::array<std::uint8_t, device::kStatusBlockSize> status_ {};
    bool statusRead_ = false;
    bool storedFilesChecked_ = false;
    bool factoryKeymapRead_ = false;
    // Exchanges are watched on every thread that makes them (vexloctl serve has several);
    // this guards what they count and the error stream they trace to.
    mutable std::mutex exchangeMutex_;
    int failedExchanges_ = 0;
    std::string firstFailure_;
    bool keyboardFailureReported_ = false;
};

} // namespace vexlo::cli
