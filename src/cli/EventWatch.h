// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace vexlo::cli {

class CliContext;

// What `vexloctl watch` reports: the keyboard's attach and removal (seen by the presence
// monitor) and the keyboard's own events (seen by the key-event listener on its event
// interface), one line each in the order they happened. The profile and the attach facts
// come from one status read each, made when the event is reported; nothing keeps the
// keyboard between events, so the window and other commands work beside it.
class EventWatch {
public:
    explicit EventWatch(CliContext& cli);
    ~EventWatch();
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    // Blocks SIGINT and SIGTERM in this thread, runs both device threads and prints a line
    // per event until one of the signals arrives. Blocks. Returns kExitDone after a signal,
    // kExitNoKeyboard when the list of HID devices cannot be read (at start or later).
    int Run();

private:
    enum class Kind {
        Attached,
        Removed,
        ProfileChanged,
        LightingChanged,
        TrayAlternative,
        TrayRestored,
        ScanEnded
    };
    struct Event {
        Kind kind;
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
    };
    class PresenceReports;
    class KeyReports;

    void Push(const Event& event);
    // Prints the line of one event (after its status read, when it needs one).
    void Report(const Event& event);
    // What one status read tells; false (nothing set) when the read fails.
    struct StatusFacts {
        std::optional<std::string> firmware; // four hex digits
        std::optional<int> profile; // 1..3
    };
    bool ReadStatus(StatusFacts& facts);

    CliContext& cli_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::deque<Event> events_;
};

} // namespace vexlo::cli
