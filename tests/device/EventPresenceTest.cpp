// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/KeyEventListener.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"

#include "device/HidrawTestTree.h"
#include "device/RecordingSink.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::device;
using vexlo::test::HidrawTestTree;
using vexlo::test::RecordingSink;

namespace {

using Events = std::vector<std::string>;

// A connection that tells no removal, as on a system without hang-up reports.
class NoRemovalConnection : public HidConnection {
public:
    explicit NoRemovalConnection(std::unique_ptr<HidConnection> inner)
        : inner_(std::move(inner))
    {
    }
    uint16_t VendorId() const override { return inner_->VendorId(); }
    uint16_t ProductId() const override { return inner_->ProductId(); }
    std::vector<uint8_t> ReportDescriptor() const override { return inner_->ReportDescriptor(); }
    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override
    {
        return inner_->Read(buffer, transferred, timeoutMs);
    }
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs) override
    {
        return inner_->Write(report, transferred, timeoutMs);
    }
    std::size_t DiscardPendingInput() override { return inner_->DiscardPendingInput(); }
    LockResult LockExclusive(int timeoutMs) override { return inner_->LockExclusive(timeoutMs); }
    void UnlockExclusive() override { inner_->UnlockExclusive(); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<HidConnection> inner_;
};

// The real hidraw backend, counting the scans and probes the presence monitor makes. With
// events off it offers neither an arrival watch nor removal waits, so the monitor falls back
// to its timed probe.
class CountingBackend : public HidBackend {
public:
    CountingBackend(HidBackend& inner, bool events)
        : inner_(inner)
        , events_(events)
    {
    }
    bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override
    {
        ++enumerations;
        return inner_.Enumerate(interfaces);
    }
    std::unique_ptr<HidConnection> Open(
        const std::string& path, bool wantRead, bool wantWrite, OpenFailure* failure) override
    {
        if (!wantRead && !wantWrite)
            ++probes;
        std::unique_ptr<HidConnection> opened = inner_.Open(path, wantRead, wantWrite, failure);
        if (events_ || !opened)
            return opened;
        return std::make_unique<NoRemovalConnection>(std::move(opened));
    }
    std::unique_ptr<ArrivalWatch> WatchArrivals() override
    {
        return events_ ? inner_.WatchArrivals() : nullptr;
    }

    std::atomic<int> enumerations { 0 };
    std::atomic<int> probes { 0 };

private:
    HidBackend& inner_;
    bool events_;
};

struct EventRig {
    explicit EventRig(bool withEvents)
        : events(withEvents)
        , backend(*tree.backend, withEvents)
        , link(backend)
        , monitor(link, state, sink)
        , listener(link, state, sink)
    {
    }
    ~EventRig()
    {
        listener.Stop();
        monitor.Stop();
    }

    // While nothing happens: with events, both threads come to sleep without a time limit
    // (so no scan or probe can follow until an event comes); with the timed fallback, they go
    // on scanning or probing. True when the threads do what their backend asks.
    bool IdleAsExpected()
    {
        if (events)
            return test::WaitUntil([] {
                return test::NamedThreadsSleepUntimed(PresenceMonitor::kThreadName)
                    && test::NamedThreadsSleepUntimed(KeyEventListener::kThreadName);
            });
        const int before = backend.enumerations + backend.probes;
        return test::WaitUntil([&] { return backend.enumerations + backend.probes > before; });
    }

    const bool events;
    HidrawTestTree tree;
    CountingBackend backend;
    DeviceLink link;
    PresenceState state;
    RecordingSink sink;
    PresenceMonitor monitor;
    KeyEventListener listener;
};

} // namespace

TEST(EventPresence, AttachRemovalAndReattachSayTheSameWithEventsAndWithTheTimedProbe)
{
    for (const bool events : { true, false }) {
        SCOPED_TRACE(events ? "events" : "timed probe");
        EventRig rig(events);
        rig.tree.Serve();
        rig.monitor.Start();
        rig.listener.Start();
        ASSERT_TRUE(rig.sink.WaitFor("show"));
        ASSERT_TRUE(vexlo::test::WaitUntil(
            [&] { return rig.tree.tree->ConnectionCount(0, sim::SimInterface::Event) == 1; }));
        // Present and idle: the event-driven threads sleep, the fallback keeps probing.
        EXPECT_TRUE(rig.IdleAsExpected());

        rig.tree.keyboard->Unplug();
        ASSERT_TRUE(rig.sink.WaitFor("icon 128"));
        EXPECT_FALSE(rig.link.KeyboardConnected());
        EXPECT_TRUE(rig.IdleAsExpected());

        rig.tree.keyboard->Plug();
        ASSERT_TRUE(rig.sink.WaitFor("icon 141", 2));
        EXPECT_EQ(rig.sink.Events(),
            (Events { "sync", "icon 141", "show", "removed", "hide", "icon 128", "sync", "icon 141" }));
        EXPECT_TRUE(rig.link.KeyboardConnected());
        std::array<uint8_t, kStatusBlockSize> status {};
        EXPECT_EQ(CmdGetStatus(rig.link, status), kCommandOk);
        // The listener found the event interface again and passes its events on.
        ASSERT_TRUE(vexlo::test::WaitUntil(
            [&] { return rig.tree.tree->ConnectionCount(0, sim::SimInterface::Event) == 1; }));
        rig.tree.keyboard->SendEvent(0x0402);
        EXPECT_TRUE(rig.sink.WaitFor("timer 1053"));
    }
}

TEST(EventPresence, RemovalDuringAnExchangeFailsTheExchangeAndIsReportedOnce)
{
    EventRig rig(true);
    rig.state.SetAutoShowDone(true);
    rig.tree.Serve();
    rig.monitor.Start();
    ASSERT_TRUE(rig.sink.WaitFor("icon 141"));
    rig.sink.Clear();

    // The reply would come after 250 ms; the keyboard is pulled while the exchange waits.
    rig.tree.keyboard->SetRecordRequests(true);
    rig.tree.keyboard->ClearRequests();
    rig.tree.keyboard->SetLatencyMs(250);
    std::promise<void> sent;
    auto exchange = std::async(std::launch::async, [&] {
        std::array<uint8_t, kStatusBlockSize> status {};
        sent.set_value();
        return CmdGetStatus(rig.link, status);
    });
    sent.get_future().wait();
    ASSERT_TRUE(vexlo::test::WaitUntil([&] { return !rig.tree.keyboard->Requests().empty(); }));
    rig.tree.keyboard->Unplug();
    EXPECT_NE(exchange.get(), kCommandOk);
    ASSERT_TRUE(rig.sink.WaitFor("icon 128"));
    EXPECT_EQ(rig.sink.Events(), (Events { "removed", "hide", "icon 128" }));

    rig.tree.keyboard->SetLatencyMs(0);
    rig.tree.keyboard->Plug();
    ASSERT_TRUE(rig.sink.WaitFor("icon 141"));
    EXPECT_EQ(rig.sink.Events(), (Events { "removed", "hide", "icon 128", "sync", "icon 141" }));
}

TEST(EventPresence, ANodeThatRefusesThisUserIsTriedAgainWhenItsRightsChange)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens a node whatever its mode";
    EventRig rig(true);
    rig.state.SetAutoShowDone(true);
    rig.tree.Serve();
    const std::string node = rig.tree.tree->NodePath(0, sim::SimInterface::Command);
    ASSERT_EQ(::chmod(node.c_str(), 0), 0);
    rig.monitor.Start();
    ASSERT_TRUE(
        vexlo::test::WaitUntil([&] { return rig.link.LastScanFailure().reason == OpenFailure::NoAccess; }));
    EXPECT_TRUE(rig.sink.Events().empty());
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    ASSERT_TRUE(rig.sink.WaitFor("icon 141"));
    EXPECT_EQ(rig.sink.Events(), (Events { "sync", "icon 141" }));
}

TEST(EventPresence, AHidrawFolderRemovedAndMadeAgainIsWatchedAgain)
{
    EventRig rig(true);
    rig.tree.Serve();
    rig.monitor.Start();
    rig.listener.Start();
    ASSERT_TRUE(rig.sink.WaitFor("show"));
    ASSERT_TRUE(vexlo::test::WaitUntil(
        [&] { return rig.tree.tree->ConnectionCount(0, sim::SimInterface::Event) == 1; }));

    // The simulated tree is restarted from nothing, as after "rm -rf" of its folder, while
    // another program still holds its device folder open: the folder's own watch then hears
    // nothing of the removal.
    const int held = ::open((rig.tree.root + "/dev").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    rig.tree.tree->Stop();
    ASSERT_TRUE(rig.sink.WaitFor("icon 128"));
    std::filesystem::remove_all(rig.tree.root);
    // The presence thread hears of the removal and scans on its timer until the folder is back.
    ASSERT_TRUE(vexlo::test::WaitUntil(
        [] { return test::NamedThreadsSleepIn(PresenceMonitor::kThreadName, SYS_futex); }));
    std::filesystem::create_directories(rig.tree.root);
    rig.tree.tree = std::make_unique<sim::SimHidrawTree>(rig.tree.root);
    rig.tree.tree->AddKeyboard(rig.tree.keyboard);
    rig.tree.Serve();

    // Both threads find the keyboard in the new tree.
    ASSERT_TRUE(vexlo::test::WaitUntil([&] {
        return rig.tree.tree->ConnectionCount(0, sim::SimInterface::Command) >= 1
            && rig.tree.tree->ConnectionCount(0, sim::SimInterface::Event) == 1
            && rig.link.KeyboardConnected();
    }));
    std::array<uint8_t, kStatusBlockSize> status {};
    EXPECT_EQ(CmdGetStatus(rig.link, status), kCommandOk);
    rig.tree.keyboard->SendEvent(0x0402);
    EXPECT_TRUE(rig.sink.WaitFor("timer 1053"));
    ::close(held);
}
