// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs on one keyboard: two device links that share nothing but the keyboard's node,
// each getting every reply the keyboard sends, as hidraw hands them out.
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/hidraw/LockHolder.h"
#include "sim/SimHidBackend.h"

#include "device/HidrawTestTree.h"
#include "device/SimLinkFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::device;
using vexlo::test::HidrawTestTree;

namespace {

constexpr uint8_t kMacroUnits = 16; // a 2 KiB macro area: 37 chunks per backup
constexpr int kRounds = 8;

// What a backup reads, with the status block.
struct Backup {
    CommandStatus result = kCommandOk;
    std::array<uint8_t, kStatusBlockSize> status {};
    std::array<std::array<uint8_t, kKeymapBufferSize>, kProfileCount> keymaps {};
    std::vector<uint8_t> macros;
    bool operator==(const Backup&) const = default;
};

Backup ReadBackup(DeviceLink& link)
{
    Backup backup;
    const auto keep = [&backup](CommandStatus result) {
        if (backup.result == kCommandOk)
            backup.result = result;
    };
    keep(CmdGetStatus(link, backup.status));
    for (int p = 0; p < kProfileCount; ++p)
        keep(CmdReadKeymap(link, p, backup.keymaps[std::size_t(p)]));
    backup.macros.resize(std::size_t(kMacroUnits) * kMacroCapacityUnit);
    keep(CmdReadMacros(link, backup.macros));
    return backup;
}

enum class Transport { InProcess, Hidraw };

// One keyboard with recognisable memory and two attached links: over the in-process
// backend (two opens of its command node) or over a served hidraw tree (two backends, two
// sockets).
class TwoPrograms : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        keyboard = tree.keyboard;
        keyboard->SetMacroCapacityUnits(kMacroUnits);
        keyboard->SetMacroArea(0, devtest::Pattern(std::size_t(kMacroUnits) * kMacroCapacityUnit, 0x17));
        for (int p = 0; p < kProfileCount; ++p)
            keyboard->SetKeymap(p, devtest::Pattern(keyboard->KeymapLength(), uint8_t(0x40 + p)));
        std::string path;
        if (GetParam() == Transport::Hidraw) {
            tree.Serve();
            backends[0] = hidraw::MakeHidrawBackend(tree.root);
            backends[1] = hidraw::MakeHidrawBackend(tree.root);
            std::vector<HidInterfaceInfo> listed;
            ASSERT_TRUE(backends[0]->Enumerate(listed));
            ASSERT_FALSE(listed.empty());
            path = listed[0].path;
        } else {
            auto shared = std::make_shared<sim::SimHidBackend>(keyboard);
            backends[0] = std::make_unique<SharedBackend>(shared);
            backends[1] = std::make_unique<SharedBackend>(shared);
            path = sim::SimHidBackend::CommandPath(0, *keyboard);
        }
        for (int i = 0; i < 2; ++i) {
            links[i] = std::make_unique<DeviceLink>(*backends[i]);
            ASSERT_TRUE(links[i]->CommandDevice().Open(path, true, true));
            links[i]->SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
            links[i]->SetKeyboardConnected(true);
        }
    }

    // The in-process backend, shared by both links as two programs share the kernel.
    class SharedBackend : public HidBackend {
    public:
        explicit SharedBackend(std::shared_ptr<sim::SimHidBackend> backend)
            : backend_(std::move(backend))
        {
        }
        bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override
        {
            return backend_->Enumerate(interfaces);
        }
        std::unique_ptr<HidConnection> Open(
            const std::string& path, bool wantRead, bool wantWrite, OpenFailure* failure) override
        {
            return backend_->Open(path, wantRead, wantWrite, failure);
        }

    private:
        std::shared_ptr<sim::SimHidBackend> backend_;
    };

    HidrawTestTree tree;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<HidBackend> backends[2];
    std::unique_ptr<DeviceLink> links[2];
};

TEST_P(TwoPrograms, ConcurrentBackupsAndStatusReadsGetExactlyTheirOwnData)
{
    const Backup alone = ReadBackup(*links[0]);
    ASSERT_EQ(alone.result, kCommandOk);
    ASSERT_EQ(std::vector<uint8_t>(alone.status.begin(), alone.status.end()), keyboard->StatusBlock());
    ASSERT_EQ(alone.macros, keyboard->MacroArea());

    std::atomic<int> differing { 0 };
    std::atomic<int> statusDiffering { 0 };
    std::thread other([&] {
        for (int round = 0; round < kRounds; ++round) {
            if (!(ReadBackup(*links[1]) == alone))
                ++differing;
            std::array<uint8_t, kStatusBlockSize> status {};
            if (CmdGetStatus(*links[1], status) != kCommandOk || status != alone.status)
                ++statusDiffering;
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        std::array<uint8_t, kStatusBlockSize> status {};
        if (CmdGetStatus(*links[0], status) != kCommandOk || status != alone.status)
            ++statusDiffering;
        if (!(ReadBackup(*links[0]) == alone))
            ++differing;
    }
    other.join();
    EXPECT_EQ(differing.load(), 0);
    EXPECT_EQ(statusDiffering.load(), 0);
}

TEST_P(TwoPrograms, TransactionsNeverInterleave)
{
    keyboard->ClearRequests();
    std::atomic<int> failed { 0 };
    const auto writeRecords = [&](DeviceLink& link, uint8_t value) {
        for (int round = 0; round < kRounds; ++round) {
            const std::array<uint8_t, 1> byte { value };
            int ok = CmdBegin(link) == kCommandOk;
            for (int p = 0; p < kProfileCount; ++p)
                ok += CmdWriteParams(link, uint16_t(p * kLightingRecordSize + 2), byte) == kCommandOk;
            ok += CmdEnd(link) == kCommandOk;
            if (ok != kProfileCount + 2)
                ++failed;
        }
    };
    std::thread other(writeRecords, std::ref(*links[1]), uint8_t { 2 });
    writeRecords(*links[0], uint8_t { 1 });
    other.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);
    // The keyboard saw whole transactions one after the other.
    std::vector<int> expected;
    for (int t = 0; t < 2 * kRounds; ++t)
        expected.insert(
            expected.end(), { CMD_BEGIN, CMD_WRITE_PARAMS, CMD_WRITE_PARAMS, CMD_WRITE_PARAMS, CMD_END });
    std::vector<int> received;
    for (const std::vector<uint8_t>& request : keyboard->Requests())
        received.push_back(request.at(kCommandOffset));
    EXPECT_EQ(received, expected);
}

TEST_P(TwoPrograms, AWaitThatOutlastsTheOtherProgramSendsNothing)
{
    ASSERT_EQ(links[0]->AcquireInterface(kInterfaceWaitMs), kCommandOk);
    links[1]->SetInterfaceWaitMs(50);
    std::vector<std::pair<int, int>> seen;
    links[1]->SetExchangeObserver([&](std::span<const uint8_t> request, std::span<const uint8_t>,
                                      int result) { seen.emplace_back(request[kCommandOffset], result); });
    keyboard->ClearRequests();
    std::array<uint8_t, kStatusBlockSize> status {};
    std::array<uint8_t, kKeymapBufferSize> keymap {};
    EXPECT_EQ(CmdGetStatus(*links[1], status), kCommandBusy);
    EXPECT_EQ(CmdReadKeymap(*links[1], 0, keymap), kCommandBusy);
    EXPECT_EQ(CmdBegin(*links[1]), kCommandBusy);
    EXPECT_EQ(CmdEnd(*links[1]), kCommandBusy);
    EXPECT_EQ(keyboard->RequestCount(), 0u);
    const std::vector<std::pair<int, int>> expected { { CMD_GET_STATUS, kCommandBusy },
        { CMD_READ_KEYMAP, kCommandBusy }, { CMD_BEGIN, kCommandBusy }, { CMD_END, kCommandBusy } };
    EXPECT_EQ(seen, expected);
    if (GetParam() == Transport::Hidraw) {
        EXPECT_EQ(links[1]->BusyHolder(), "test_device (process " + std::to_string(::getpid()) + ")");
    }

    // The holder's own nested uses go on; once it lets go the other program gets its turn.
    EXPECT_EQ(CmdGetStatus(*links[0], status), kCommandOk);
    links[0]->ReleaseInterface();
    EXPECT_EQ(CmdGetStatus(*links[1], status), kCommandOk);
    EXPECT_EQ(std::vector<uint8_t>(status.begin(), status.end()), keyboard->StatusBlock());
}

INSTANTIATE_TEST_SUITE_P(Transports, TwoPrograms, ::testing::Values(Transport::InProcess, Transport::Hidraw),
    [](const auto& info) { return info.param == Transport::Hidraw ? "Hidraw" : "InProcess"; });

TEST(LockHolder, FindsTheFlockHolderOfOneFile)
{
    const dev_t device = makedev(0x00, 0x19);
    const char* locks = "1: POSIX  ADVISORY  WRITE 900 00:19:4711 0 EOF\n"
                        "2: FLOCK  ADVISORY  WRITE 1234 00:19:4711 0 EOF\n"
                        "2: -> FLOCK  ADVISORY  WRITE 4321 00:19:4711 0 EOF\n"
                        "3: FLOCK  ADVISORY  WRITE 77 fd:01:4711 0 EOF\n";
    EXPECT_EQ(hidraw::FindFlockHolder(locks, device, 4711), 1234);
    EXPECT_EQ(hidraw::FindFlockHolder(locks, makedev(0xFD, 0x01), 4711), 77);
    EXPECT_EQ(hidraw::FindFlockHolder(locks, device, 4712), std::nullopt);
    // Only the waiter is left: nobody holds it.
    EXPECT_EQ(hidraw::FindFlockHolder("2: -> FLOCK  ADVISORY  WRITE 4321 00:19:4711 0 EOF\n", device, 4711),
        std::nullopt);
    EXPECT_EQ(hidraw::FindFlockHolder("", device, 4711), std::nullopt);
    EXPECT_EQ(hidraw::FindFlockHolder("garbage\n1: FLOCK ADVISORY\n", device, 4711), std::nullopt);
}

} // namespace
