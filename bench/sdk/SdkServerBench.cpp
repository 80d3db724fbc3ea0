// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting SDK server under a visualizer: one client sends full-keyboard colour frames
// as fast as it can to a server writing a simulated keyboard (served as a hidraw tree, the
// real backend, each report answered 1 ms late as over USB). Reports the frames accepted
// from the client per second (items_per_second), the frames and key-colour chunk writes
// that reached the keyboard per second, and the server thread's CPU time per client frame.
// Argument: the frame rate setting.
//
// BM_AnimationTransactionsPerHour: what an animation at 10 frames a second costs the
// keyboard's memory, for an animation that changes one key a frame and one that changes
// every key: the memory transactions (CMD_BEGIN .. CMD_END), key-colour chunk writes and
// status reads an hour of it makes, from 30 frames sent at that pace.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "device/DeviceLink.h"
#include "device/PresenceMonitor.h"
#include "device/hidraw/HidrawBackend.h"
#include "sdk/SdkCodec.h"
#include "sdk/SdkKeyboard.h"
#include "sdk/SdkServer.h"
#include "settings/Texts.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"
#include "support/QuietSession.h"

namespace {

using namespace vexlo;

constexpr int kReplyLatencyMs = 1;

double ThreadCpuSeconds(std::thread& thread)
{
    clockid_t clock {};
    timespec now {};
    if (::pthread_getcpuclockid(thread.native_handle(), &clock) != 0 || ::clock_gettime(clock, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

// A round trip: once its answer is in, every packet sent before it has been handled.
bool RoundTrip(int fd)
{
    if (!SendAll(fd, sdk::EncodePacket(0, sdk::kRequestControllerCount, {})))
        return false;
    std::uint8_t answer[sdk::kHeaderSize + 4];
    std::size_t got = 0;
    while (got < sizeof answer) {
        const ssize_t n = ::recv(fd, answer + got, sizeof answer - got, 0);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

void BM_VisualizerFrames(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "vexlo-bench-sdk-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto keyboard = sim::SimKeyboard::Create(0x0C45, 0x5004);
    keyboard->SetRecordRequests(false);
    keyboard->SetLatencyMs(kReplyLatencyMs);
    sim::SimHidrawTree tree(folder);
    tree.AddKeyboard(keyboard);
    tree.Start();
    auto backend = device::hidraw::MakeHidrawBackend(tree.Root());
    device::DeviceLink link(*backend);
    std::atomic<std::uint64_t> colourWrites { 0 };
    link.SetExchangeObserver([&](std::span<const std::uint8_t> request, std::span<const std::uint8_t>, int) {
        if (request.size() > device::kCommandOffset
            && request[device::kCommandOffset] == device::CMD_WRITE_KEY_COLOURS)
            ++colourWrites;
    });
    device::PresenceState presence;
    bench::NullPresenceSink sink;
    {
        device::PresenceMonitor monitor(link, presence, sink);
        monitor.SetAttachReads(false);
        monitor.PresenceStep();
    }
    const settings::Texts texts(std::filesystem::path(VEXLO_SOURCE_DIR) / "data");
    const std::vector<sdk::LedSlot> leds = sdk::BuildLedLayout(texts);
    sdk::SdkKeyboard sdkKeyboard(link, leds, int(state.range(0)));
    // Served from its attach on, as the presence monitor tells it.
    sdkKeyboard.OnAttached(0x0C45, 0x5004, "HID: bench");
    sdk::SdkServer server(sdkKeyboard, [](std::string_view) {});
    std::string error;
    if (!link.KeyboardConnected() || !server.Listen("127.0.0.1", 0, &error)) {
        state.SkipWithError(("no keyboard or no listener: " + error).c_str());
        tree.Stop();
        return;
    }
    std::thread serving([&] { server.Run(); });

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);

    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint8_t n = 0; n < 64; ++n)
        frames.push_back(sdk::EncodePacket(0, sdk::kUpdateLeds,
            sdk::EncodeUpdateLeds(
                std::vector<sdk::Rgb>(leds.size(), sdk::Rgb { n, std::uint8_t(255 - n), n }))));

    RoundTrip(fd);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds(serving);
    const std::uint64_t writesStart = colourWrites.load();
    const std::uint64_t framesStart = sdkKeyboard.FrameCounts().written;
    std::size_t sent = 0;
    for (auto _ : state)
        SendAll(fd, frames[sent++ % frames.size()]);
    RoundTrip(fd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ThreadCpuSeconds(serving) - cpuStart;

    state.SetItemsProcessed(std::int64_t(sent));
    state.counters["frames_written_per_s"]
        = double(sdkKeyboard.FrameCounts().written - framesStart) / seconds;
    state.counters["colour_chunk_writes_per_s"] = double(colourWrites.load() - writesStart) / seconds;
    state.counters["server_cpu_us_per_frame"] = sent ? cpu * 1e6 / double(sent) : 0;

    ::close(fd);
    server.Stop();
    serving.join();
    sdkKeyboard.Stop();
    link.CommandDevice().Close();
    tree.Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
constexpr int kAnimationFramesPerSecond = 10;
constexpr int kAnimationFrames = 30;
constexpr double kSecondsPerHour = 3600;
constexpr auto kSettle = std::chrono::milliseconds(500);

void BM_AnimationTransactionsPerHour(benchmark::State& state)
{
    const bool everyKey = state.range(0) != 0;
    std::string folder = (std::filesystem::temp_directory_path() / "vexlo-bench-sdk-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto keyboard = sim::SimKeyboard::Create(0x0C45, 0x5004);
    keyboard->SetRecordRequests(false);
    keyboard->SetLatencyMs(kReplyLatencyMs);
    sim::SimHidrawTree tree(folder);
    tree.AddKeyboard(keyboard);
    tree.Start();
    auto backend = device::hidraw::MakeHidrawBackend(tree.Root());
    device::DeviceLink link(*backend);
    std::atomic<std::uint64_t> transactions { 0 };
    std::atomic<std::uint64_t> chunkWrites { 0 };
    std::atomic<std::uint64_t> statusReads { 0 };
    link.SetExchangeObserver([&](std::span<const std::uint8_t> request, std::span<const std::uint8_t>, int) {
        if (request.size() <= device::kCommandOffset)
            return;
        const std::uint8_t command = request[device::kCommandOffset];
        transactions += command == device::CMD_BEGIN;
        chunkWrites += command == device::CMD_WRITE_KEY_COLOURS;
        statusReads += command == device::CMD_GET_STATUS;
    });
    device::PresenceState presence;
    bench::NullPresenceSink sink;
    {
        device::PresenceMonitor monitor(link, presence, sink);
        monitor.SetAttachReads(false);
        monitor.PresenceStep();
    }
    const settings::Texts texts(std::filesystem::path(VEXLO_SOURCE_DIR) / "data");
    const std::vector<sdk::LedSlot> leds = sdk::BuildLedLayout(texts);
    sdk::SdkKeyboard sdkKeyboard(link, leds, kAnimationFramesPerSecond);
    // Served from its attach on, as the presence monitor tells it.
    sdkKeyboard.OnAttached(0x0C45, 0x5004, "HID: bench");
    sdk::SdkServer server(sdkKeyboard, [](std::string_view) {});
    std::string error;
    if (!link.KeyboardConnected() || !server.Listen("127.0.0.1", 0, &error)) {
        state.SkipWithError(("no keyboard or no listener: " + error).c_str());
        tree.Stop();
        return;
    }
    std::thread serving([&] { server.Run(); });
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.Port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    SendAll(fd, sdk::EncodePacket(0, sdk::kSetCustomMode, {}));
    RoundTrip(fd);
    // The per-key mode's own writes are done before the animation is counted.
    std::this_thread::sleep_for(kSettle);

    const std::uint64_t startTransactions = transactions.load();
    const std::uint64_t startChunks = chunkWrites.load();
    const std::uint64_t startStatus = statusReads.load();
    std::vector<sdk::Rgb> colours(leds.size(), sdk::Rgb { 0, 0, 64 });
    int frames = 0;
    for (auto _ : state) {
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; n < kAnimationFrames; ++n, ++frames) {
            if (everyKey)
                colours.assign(leds.size(), sdk::Rgb { std::uint8_t(n * 8), 0, std::uint8_t(255 - n * 8) });
            else
                colours[std::size_t(n) % colours.size()] = { 255, std::uint8_t(n), 0 };
            SendAll(fd, sdk::EncodePacket(0, sdk::kUpdateLeds, sdk::EncodeUpdateLeds(colours)));
            next += std::chrono::milliseconds(1000 / kAnimationFramesPerSecond);
            std::this_thread::sleep_until(next);
        }
        RoundTrip(fd);
        std::this_thread::sleep_for(kSettle); // the last frame is written
    }
    const double hours = double(frames) / kAnimationFramesPerSecond / kSecondsPerHour;
    state.counters["frames"] = double(frames);
    state.counters["transactions_per_hour"] = double(transactions.load() - startTransactions) / hours;
    state.counters["chunk_writes_per_hour"] = double(chunkWrites.load() - startChunks) / hours;
    state.counters["status_reads_per_hour"] = double(statusReads.load() - startStatus) / hours;

    sdkKeyboard.Stop();
    ::close(fd);
    server.Stop();
    serving.join();
    link.CommandDevice().Close();
    tree.Stop();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
// 0: one key changes a frame; 1: every key changes.
BENCHMARK(BM_AnimationTransactionsPerHour)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_VisualizerFrames)->Arg(10)->Arg(60)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace
