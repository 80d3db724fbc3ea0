// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own Wayland connection against a compositor made here with libwayland-server
// (no globals beyond what the library serves): a wake of the socket notifier with nothing to
// read must return at once, and events that do come are still dispatched.
#include "desktop/WaylandConnection.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server.h>

namespace vexlo::desktop {
namespace {

constexpr auto kWait = std::chrono::seconds(10);

// A compositor of no globals on a socket of its own, run on a thread of its own.
class TinyCompositor {
public:
    TinyCompositor()
    {
        display_ = wl_display_create();
        if (display_) {
            socket_ = wl_display_add_socket_auto(display_);
            thread_ = std::thread([this] { wl_display_run(display_); });
        }
    }
    ~TinyCompositor()
    {
        if (thread_.joinable()) {
            wl_display_terminate(display_);
            thread_.join();
        }
        if (display_)
            wl_display_destroy(display_);
    }
    const char* Socket() const { return socket_; }

private:
    wl_display* display_ = nullptr;
    const char* socket_ = nullptr;
    std::thread thread_;
};

TEST(WaylandConnection, AWakeWithNothingToReadReturnsAndLaterEventsAreDispatched)
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const std::string runtime
            = std::filesystem::temp_directory_path() / ("wl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    TinyCompositor compositor;
    ASSERT_NE(compositor.Socket(), nullptr);
    WaylandConnection connection(QString::fromUtf8(compositor.Socket()));
    ASSERT_TRUE(connection.IsConnected());

    // Nothing was sent to the client: the call must come back by itself.
    auto spurious = std::async(std::launch::async, [&] { connection.ReadAndDispatch(); });
    ASSERT_EQ(spurious.wait_for(kWait), std::future_status::ready) << "a wake without data blocked";
    EXPECT_TRUE(connection.IsConnected());

    // A sync's "done" comes once the compositor answers: the socket becomes readable.
    bool done = false;
    static const wl_callback_listener listener = { [](void* data, wl_callback* callback, std::uint32_t) {
        *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
    } };
    wl_callback_add_listener(wl_display_sync(connection.Display()), &listener, &done);
    connection.Flush();
    pollfd readable { wl_display_get_fd(connection.Display()), POLLIN, 0 };
    ASSERT_EQ(::poll(&readable, 1, int(std::chrono::milliseconds(kWait).count())), 1);
    connection.ReadAndDispatch();
    EXPECT_TRUE(done);
    EXPECT_TRUE(connection.IsConnected());
}

} // namespace
} // namespace vexlo::desktop
