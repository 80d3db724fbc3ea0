// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/tree/SimControl.h"

#include "device/hidraw/UniqueFd.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <vector>

namespace vexlo::sim {

namespace {

using device::hidraw::UniqueFd;

constexpr int kMaxFaultCount = 1000000;
constexpr int kMaxLateMs = 60000;

std::vector<std::string_view> Split(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && !(line[j] == ' ' || line[j] == '\t' || line[j] == '\r' || line[j] == '\n'))
            ++j;
        if (j > i)
            words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

bool ParseCount(std::string_view text, int max, int& out)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > max)
        return false;
    out = v;
    return true;
}

bool ParseUsage(std::string_view text, uint16_t& out)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(v);
    return true;
}

} // namespace

std::string ApplyControlLine(SimKeyboard& keyboard, std::string_view line)
{
    if (line.size() > kMaxControlLine)
        return "error line too long";
    const std::vector<std::string_view> w = Split(line);
    if (w.empty())
        return "error empty request";
    const std::string_view action = w[0];
    const std::size_t args = w.size() - 1;
    int count = 0;

    if ((action == "unplug" || action == "plug" || action == "profile-key" || action == "lighting-key"
            || action == "state")
        && args != 0)
        return "error " + std::string(action) + " takes no argument";
    if (action == "unplug") {
        keyboard.Unplug();
        return "ok";
    }
    if (action == "plug") {
        keyboard.Plug();
        return "ok";
    }
    if (action == "profile-key") {
        keyboard.PressProfileKey();
        return "ok";
    }
    if (action == "lighting-key") {
        keyboard.PressLightingKey();
        return "ok";
    }
    if (action == "state") {
        char buf[128];
        std::snprintf(buf, sizeof buf, "ok plugged=%d profile=%d firmware=0x%04X macro-capacity=%u",
            keyboard.IsPlugged() ? 1 : 0, keyboard.ActiveProfile() + 1, keyboard.FirmwareVersion(),
            keyboard.MacroCapacity());
        return buf;
    }
    if (action == "media-keys") {
        if (args != 1 || (w[1] != "on" && w[1] != "off"))
            return "error usage: media-keys on|off";
        keyboard.SetMediaKeysDuringReplies(w[1] == "on");
        return "ok";
    }
    if (action == "event") {
        uint16_t usage = 0;
        if (args != 1 || !ParseUsage(w[1], usage))
            return "error usage: event CODE (hexadecimal, at most FFFF)";
        keyboard.SendEvent(usage);
        return "ok";
    }
    if (action == "drop-replies") {
        if (args != 1 || !ParseCount(w[1], kMaxFaultCount, count))
            return "error usage: drop-replies N";
        keyboard.DropReplies(count);
        return "ok";
    }
    if (action == "late-replies") {
        int ms = kLateReplyDefaultMs;
        if (args < 1 || args > 2 || !ParseCount(w[1], kMaxFaultCount, count)
            || (args == 2 && !ParseCount(w[2], kMaxLateMs, ms)))
            return "error usage: late-replies N [MS]";
        keyboard.DelayReplies(count, ms);
        return "ok";
    }
    if (action == "fail-status") {
        if (args != 2 || (w[1] != "fe" && w[1] != "ff" && w[1] != "FE" && w[1] != "FF")
            || !ParseCount(w[2], kMaxFaultCount, count))
            return "error usage: fail-status fe|ff N";
        const bool fe = w[1] == "fe" || w[1] == "FE";
        keyboard.FailReplies(count, fe ? SimKeyboard::kStatusRejected : SimKeyboard::kStatusInvalid);
        return "ok";
    }
    return "error unknown action " + std::string(action.substr(0, 32));
}

bool SendControlLine(const std::string& root, std::string_view line, std::string* reply, int timeoutMs)
{
    std::string scratch;
    std::string& out = reply ? *reply : scratch;
    out.clear();
    const std::string path = root + "/" + kControlSocketName;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        out = "control socket path too long";
        return false;
    }
    std::copy(path.begin(), path.end(), addr.sun_path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        out = "no simulator serves " + root;
        return false;
    }
    std::string request(line);
    request += '\n';
    if (::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL)
        != static_cast<ssize_t>(request.size())) {
        out = "cannot send to the simulator";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p = { fd.get(), POLLIN, 0 };
        const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        char buf[256];
        const ssize_t got = ::recv(fd.get(), buf, sizeof buf, 0);
        if (got <= 0)
            break;
        received.append(buf, static_cast<std::size_t>(got));
        const std::size_t nl = received.find('\n');
        if (nl != std::string::npos) {
            out = received.substr(0, nl);
            return true;
        }
        if (received.size() > 4096)
            break;
    }
    out = "the simulator did not answer";
    return false;
}

} // namespace vexlo::sim
