// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/SafetyCopies.h"

#include "device/HidDevice.h"
#include "device/KeyboardName.h"
#include "session/TextConversion.h"
#include "session/profiletext/ProfileTextTransfer.h"
#include "settings/AtomicFile.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vexlo::session {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatedSuffix = ".json";
// "20261218-060712-01.json": date, time, then a number telling copies of one second apart.
constexpr std::size_t kDatedNameLength = 18 + 5;

bool IsDatedName(const std::string& name)
{
    if (name.size() != kDatedNameLength || name.substr(18) != kDatedSuffix || name[8] != '-'
        || name[15] != '-')
        return false;
    for (std::size_t i = 0; i < 18; ++i)
        if (i != 8 && i != 15 && (name[i] < '0' || name[i] > '9'))
            return false;
    return true;
}

std::string DateOfDatedName(const std::string& name)
{
    // 20261218-060712 -> 2026-12-18 06:07:12
    return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " + name.substr(9, 2)
        + ":" + name.substr(11, 2) + ":" + name.substr(13, 2);
}

std::string LocalDate(std::time_t when, const char* format)
{
    std::tm local {};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

std::string DateOfFile(const fs::path& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return LocalDate(st.st_mtime, "%Y-%m-%d %H:%M:%S");
}

// The dated copies in a keyboard's folder, oldest first.
std::vector<std::string> DatedNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsDatedName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool SafetyCopiesSetting(const settings::FrameworkStore& store)
{
    return store.GetProfileInt(kSafetySection, kSafetyCopiesEntry, 1) != 0;
}

SafetyCopies::SafetyCopies(fs::path folder, DocumentReader reader)
    : folder_(std::move(folder))
    , reader_(std::move(reader))
{
}

std::unique_ptr<SafetyCopies> SafetyCopies::OfKeyboardDocuments(fs::path folder,
    const settings::UserDataFolder& data, const fs::path& programFolder, const settings::Texts& texts)
{
    const std::u16string macroPrefix = Utf8ToUtf16(texts.GetText(settings::textkey::MACRO_NEW_PREFIX));
    return std::make_unique<SafetyCopies>(
        std::move(folder), [data, programFolder, macroPrefix](device::DeviceLink& link) {
            return KeyboardDocumentText(link, data, programFolder, macroPrefix);
        });
}

fs::path SafetyCopies::DefaultFolder()
{
    return settings::DataHome() / "vexlo" / "safety";
}

bool SafetyCopies::Enabled()
{
    std::call_once(enabledChecked_, [this] {
        if (enabledCheck_ && !enabledCheck_())
            enabled_.store(false);
    });
    return enabled_.load();
}

std::string SafetyCopies::KeyboardName(device::DeviceLink& link)
{
    if (!link.KeyboardConnected())
        return {};
    return device::StableKeyboardName(link.Backend(), link.CommandDevice().Path());
}

void SafetyCopies::SetError(std::string error)
{
    std::lock_guard lock(errorMutex_);
    lastError_ = std::move(error);
}

std::string SafetyCopies::LastError() const
{
    std::lock_guard lock(errorMutex_);
    return lastError_;
}

bool SafetyCopies::WriteCopy(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!ec && settings::WriteFileAtomically(path, text, &ec))
        return true;
    SetError("Nothing was written to the keyboard: a copy of what it holds could not be kept in '"
        + path.string() + "' (" + (ec ? ec.message() : std::string("unknown error"))
        + "). Free some space or make the folder writable, or turn the safety copies off.");
    return false;
}

bool SafetyCopies::AllowWrites(device::DeviceLink& link, bool mayRead)
{
    if (reading_.load() == std::this_thread::get_id() || !Enabled())
        return true;
    std::lock_guard lock(mutex_);
    const std::string open
        = link.CommandDevice().Path() + "#" + std::to_string(link.CommandDevice().OpenCount());
    if (keptFor_ == open)
        return true;
    const std::string name = KeyboardName(link);
    if (name.empty()) {
        SetError("Nothing was written to the keyboard: it could not be told which keyboard it is, so "
                 "its first state could not be kept.");
        return false;
    }
    const fs::path first = folder_ / name / kFirstCopyName;
    std::error_code ec;
    if (fs::exists(first, ec)) {
        keptFor_ = open;
        return true;
    }
    if (!firstText_ || firstTextFor_ != open) {
        firstText_.reset();
        if (!mayRead) {
            SetError("Nothing was written to the keyboard: what it holds could not be read to keep a copy "
                     "first.");
            return false;
        }
        reading_.store(std::this_thread::get_id());
        std::optional<std::string> text = reader_(link);
        reading_.store(std::thread::id());
        if (!text) {
            SetError("Nothing was written to the keyboard: what it holds could not be read to keep a copy "
                     "first.");
            return false;
        }
        firstText_ = std::move(text);
        firstTextFor_ = open;
    }
    if (!WriteCopy(first, *firstText_))
        return false;
    firstText_.reset();
    keptFor_ = open;
    SetError({});
    return true;
}

bool SafetyCopies::KeepDatedCopy(device::DeviceLink& link)
{
    if (!Enabled())
        return true;
    if (link.AcquireInterface(link.InterfaceWaitMs()) != device::kCommandOk) {
        std::lock_guard lock(mutex_);
        SetError("Nothing was written to the keyboard: another program kept it, so no copy could be kept "
                 "first.");
        return false;
    }
    bool kept = false;
    {
        std::lock_guard lock(mutex_);
        const std::string name = KeyboardName(link);
        reading_.store(std::this_thread::get_id());
        const std::optional<std::string> text = name.empty() ? std::nullopt : reader_(link);
        reading_.store(std::thread::id());
        if (!text) {
            SetError("Nothing was written to the keyboard: what it holds could not be read to keep a copy "
                     "first.");
        } else {
            const fs::path folder = folder_ / name;
            const std::string stamp = LocalDate(std::time(nullptr), "%Y%m%d-%H%M%S");
            std::vector<std::string> names = DatedNames(folder);
            int number = 1;
            for (const std::string& existing : names)
                if (existing.compare(0, stamp.size(), stamp) == 0)
                    number = std::max(number, std::atoi(existing.substr(16, 2).c_str()) + 1);
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%02d", std::min(number, 99));
            const std::string fileName = stamp + suffix + kDatedSuffix;
            kept = WriteCopy(folder / fileName, *text);
            if (kept) {
                SetError({});
                names.push_back(fileName);
                std::sort(names.begin(), names.end());
                std::error_code ec;
                for (std::size_t i = 0; i + kDatedCopiesKept < names.size(); ++i)
                    fs::remove(folder / names[i], ec);
            }
        }
    }
    link.ReleaseInterface();
    return kept;
}

std::vector<SafetyCopy> SafetyCopies::List(const std::string& keyboard) const
{
    std::vector<SafetyCopy> copies;
    if (keyboard.empty())
        return copies;
    const fs::path folder = folder_ / keyboard;
    std::error_code ec;
    if (fs::exists(folder / kFirstCopyName, ec))
        copies.push_back({ kFirstCopyLabel, folder / kFirstCopyName, DateOfFile(folder / kFirstCopyName) });
    std::vector<std::string> names = DatedNames(folder);
    std::reverse(names.begin(), names.end());
    for (std::size_t i = 0; i < names.size(); ++i)
        copies.push_back({ std::to_string(i + 1), folder / names[i], DateOfDatedName(names[i]) });
    return copies;
}

std::optional<SafetyCopy> SafetyCopies::Find(const std::string& keyboard, const std::string& label) const
{
    for (SafetyCopy& copy : List(keyboard))
        if (copy.label == label)
            return copy;
    return std::nullopt;
}

} // namespace vexlo::session
