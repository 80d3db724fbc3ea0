// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "session/ConfigSession.h"
#include "session/SessionPrompts.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

namespace vexlo::session::test {

// Answers the session's questions from a script and records everything it was asked.
class ScriptedPrompts : public SessionPrompts {
public:
    // One entry per call, in call order across all kinds, so a test can check the sequence as well
    // as the texts.
    struct Shown {
        std::string kind; // "yesno", "message", "okcancel", "file", "start", "exit", "progress", "close"
        std::string text;
        std::string argument;
        // Tells whether a prompt came before or after a given request. Stays 0 while `keyboard` is
        // null.
        std::size_t requestsBefore = 0; // keyboard requests made before the call
    };

    // Each queue is used from the front, one answer per question, so answers must be pushed in the
    // order the questions come.
    std::deque<bool> yesNoAnswers; // missing answers are No
    std::deque<bool> okCancelAnswers; // missing answers are Cancel
    std::deque<std::optional<std::filesystem::path>> fileAnswers; // missing: cancelled
    std::vector<Shown> shown;
    std::vector<FileChoice> fileChoices;
    std::vector<ProgramStart> started;
    std::shared_ptr<sim::SimKeyboard> keyboard; // for requestsBefore
    // Left in place after it runs, so a callback that leads to another Yes/No question is entered
    // again from within itself.
    std::function<void()> whileAsking; // run inside each Yes/No question, as an event loop would

    bool AskYesNo(std::string_view textKey, std::string_view argument) override
    {
        Record("yesno", textKey, argument);
        // Runs after the question is recorded but before the answer is taken, so the callback may
        // still push the answer to this very question.
        if (whileAsking)
            whileAsking();
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    // The unnamed bool is not recorded; a test sees only the key and the argument.
    void ShowMessage(std::string_view textKey, std::string_view argument, bool) override
    {
        Record("message", textKey, argument);
    }
    std::optional<std::filesystem::path> ChooseFile(const FileChoice& choice) override
    {
        Record("file", choice.initialName);
        fileChoices.push_back(choice);
        // A queued nullopt also means cancelled, which lets a script cancel one choice and answer
        // a later one.
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    bool AskOkCancel(std::string_view text, std::string_view caption) override
    {
        // The caption is kept in the `argument` field.
        Record("okcancel", text, caption);
        if (okCancelAnswers.empty())
            return false;
        const bool answer = okCancelAnswers.front();
        okCancelAnswers.pop_front();
        return answer;
    }
    void StartProgram(const ProgramStart& program) override
    {
        Record("start", program.file.string());
        started.push_back(program);
    }
    // Only records the exit and returns, so the code that asked for it keeps running, unlike in a
    // program that really ends.
    void ExitProgram(int exitCode) override { Record("exit", std::to_string(exitCode)); }
    void ShowProgress(bool shownNow) override { Record("progress", shownNow ? "on" : "off"); }
    void CloseEditingDialogs() override { Record("close", ""); }

    // Yes/No questions and messages in the order shown, as text keys and not as displayed wording.
    // OK/Cancel questions are left out.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const Shown& s : shown)
            if (s.kind == "message" || s.kind == "yesno")
                texts.push_back(s.text);
        return texts;
    }

private:
    void Record(const char* kind, std::string_view text, std::string_view argument = {})
    {
        shown.push_back(
            { kind, std::string(text), std::string(argument), keyboard ? keyboard->RequestCount() : 0 });
    }
};

// One request as the keyboard received it.
struct Request {
    std::uint8_t command = 0;
    std::uint8_t length = 0;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data; // the first `length` data bytes

    bool operator==(const Request&) const = default;
};

// The report must reach at least kDataOffset, since the header bytes are read without a check and
// the size subtraction below is unsigned.
inline Request Decode(const std::vector<std::uint8_t>& report)
{
    Request r;
    r.command = report[device::kCommandOffset];
    r.length = report[device::kLengthOffset];
    // Low byte first: 0x38 followed by 0x01 gives 0x0138, or 312.
    r.address = std::uint16_t(report[device::kAddressOffset] | report[device::kAddressOffset + 1] << 8);
    // The length byte is what the sender claimed and may exceed the report. With 10 data bytes
    // present and a length of 12, `data` gets 10 bytes while `length` stays 12.
    const std::size_t n = std::min<std::size_t>(r.length, report.size() - device::kDataOffset);
    r.data.assign(
        report.begin() + device::kDataOffset, report.begin() + std::ptrdiff_t(device::kDataOffset + n));
    return r;
}

inline std::ostream& operator<<(std::ostream& os, const Request& r)
{
    // The casts matter: a uint8_t is streamed as a character, so command 65 would print as "A".
    os << "{cmd " << int(r.command) << " len " << int(r.length) << " addr " << r.address << " data";
    for (auto b : r.data)
        os << ' ' << int(b);
    return os << '}';
}

// A keyboard in the simulator, attached to a device link as the presence monitor leaves it,
// and a session over both with its folders in a fresh temporary directory.
class SessionTest : public ::testing::Test {
protected:
    // Prepares folders, texts and store but attaches nothing and builds no session, so a test can
    // still change files or members before it calls Attach or Session.
    explicit SessionTest(std::uint16_t vendorId = device::kModel5004.vendorId,
        std::uint16_t productId = device::kModel5004.productId)
        : keyboard(sim::SimKeyboard::Create(vendorId, productId))
        , backend(keyboard)
        , link(backend)
    {
        // The process id keeps parallel test programs apart, the counter the tests within one. An
        // id can come round again, so a folder left under the same name is removed first.
        root = std::filesystem::temp_directory_path()
            / ("vexlo-session-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        // Has to come before the WriteFile calls, because an output stream does not create missing
        // folders.
        std::filesystem::create_directories(root / "program" / "Skins");
        WriteFile(root / "program" / "Lang0409.ini",
            "[TEXT]\nDEFAULT_PROFILE_NAME=Default\nPROFILE_TIP=Profile: \nMACRO_NEW_PREFIX=Macro \n"
            "KEY_PROMPT_SET= set (\nKEY_PROMPT_SINGLE=key \nPROFILE_NEW=New.vxl\n"
            "PROFILE_1=First\nPROFILE_2=Second\nPROFILE_3=Third\n"
            "[MODE]\n1=Wave\n3=Ripple\n7=Breath\n20=User\n");
        WriteFile(root / "program" / "Skins" / "UserDengColor_3.userd",
            "[PRESENTMODE]\nmode=0\n[MODENAME]\n0=First\n1=Second\n");
        paths = settings::AppPaths::ForProgramFolder(root / "program");
        userData = settings::UserDataFolder::At(root / "data");
        // Loaded after the language file is written. A test that replaces the file must build the
        // texts again.
        texts = std::make_unique<settings::Texts>(paths.programFolder);
        store = std::make_unique<settings::FrameworkStore>(root / "registry.ini", "vexlo");
        prompts.keyboard = keyboard;
    }

    ~SessionTest() override
    {
        // The session was given references to the link, prompts, texts, store and paths, so it
        // goes while they still exist and before its folder is deleted.
        session.reset();
        std::error_code ignored;
        // The error_code form does not throw on a file system error; an exception leaving a
        // destructor would end the whole test program.
        std::filesystem::remove_all(root, ignored);
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // What the presence monitor does on attach: open, sizes, factory key map, capacity.
    // Without readFactoryMap, as when that read fails: the link keeps the map it had.
    void Attach(bool readFactoryMap = true)
    {
        // ASSERT returns from Attach only, so after a failure the caller carries on with a link
        // that is not set up.
        ASSERT_TRUE(link.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
        link.SetKeyboardConnected(true);
        link.SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
        if (readFactoryMap) {
            std::array<std::uint8_t, device::kKeymapBufferSize> keymap {};
            ASSERT_EQ(device::CmdReadDefaultKeymap(link, keymap), 1);
            link.SetDefaultKeymap(keymap);
        }
        std::array<std::uint8_t, device::kStatusBlockSize> status {};
        ASSERT_EQ(device::CmdGetStatus(link, status), 1);
        // Widened before the multiplication; the largest byte, 255, gives 32640.
        link.SetMacroCapacity(std::uint32_t(status[device::kStatusMacroCapacityOffset]) * 128);
    }

    ConfigSession& Session()
    {
        // Built on first use and then reused. `recorderClock` has to be set before the first call,
        // since the session receives it here.
        if (!session)
            session = std::make_unique<ConfigSession>(
                SessionEnvironment { link, prompts, *texts, *store, userData, paths }, recorderClock);
        return *session;
    }

    // Attach, then the session's attach handling; the request log starts empty afterwards.
    ConfigSession& Synced()
    {
        // Opens the command device, so a second call in one test needs the device closed and the
        // session reset first.
        Attach();
        Session().OnProfileSync();
        keyboard->ClearRequests();
        return *session;
    }

    // Decoded afresh from the log on each call; the result does not follow later requests.
    std::vector<Request> Requests() const
    {
        std::vector<Request> out;
        for (const auto& report : keyboard->Requests())
            out.push_back(Decode(report));
        return out;
    }

    std::vector<Request> RequestsOf(std::uint8_t command) const
    {
        std::vector<Request> out;
        for (const Request& r : Requests())
            if (r.command == command)
                out.push_back(r);
        return out;
    }

    // Command bytes alone, in order, for tests that check a sequence without its addresses or
    // data.
    std::vector<std::uint8_t> Commands() const
    {
        std::vector<std::uint8_t> out;
        for (const Request& r : Requests())
            out.push_back(r.command);
        return out;
    }

    static inline int counter = 0;
    const RecorderClock* recorderClock = nullptr; // the session's clock; null: a steady one
    std::filesystem::path root;
    // Keyboard, backend and link are declared in the order they depend on each other.
    // Initialisation follows the declarations and destruction reverses them, so reordering them
    // would break both.
    std::shared_ptr<sim::SimKeyboard> keyboard;
    sim::SimHidBackend backend;
    device::DeviceLink link;
    ScriptedPrompts prompts;
    settings::AppPaths paths;
    settings::UserDataFolder userData;
    std::unique_ptr<settings::Texts> texts;
    std::unique_ptr<settings::FrameworkStore> store;
    std::unique_ptr<ConfigSession> session;
};

} // namespace vexlo::session::test
