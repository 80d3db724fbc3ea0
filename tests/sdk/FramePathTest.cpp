// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServedSdk.h"
#include "device/CommandSet.h"
#include "lighting/KeyColourWriter.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"

namespace vexlo::sdk::test {
namespace {

// The frame path of the lighting server (SdkKeyboard and its frame writer) against a
// simulated keyboard served as a hidraw tree, attached by a presence monitor through the real
// hidraw backend. A second backend and link on the same tree stand for another program.
class FramePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        keyboard = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
        tree = std::make_unique<sim::SimHidrawTree>((folder.path() / "tree").string());
        tree->AddKeyboard(keyboard);
        std::string error;
        ASSERT_TRUE(tree->Start(&error)) << error;
        backend = device::hidraw::MakeHidrawBackend(tree->Root());
        link = std::make_unique<device::DeviceLink>(*backend);
        monitor = std::make_unique<device::PresenceMonitor>(*link, presence, sink);
        monitor->SetAttachReads(false);
        monitor->PresenceStep();
        ASSERT_TRUE(link->KeyboardConnected());
        leds = BuildLedLayout(texts);
        sdkKeyboard = std::make_unique<SdkKeyboard>(*link, leds, 1000);
        sdkKeyboard->SetFailureLog([this](std::string_view line) {
            std::lock_guard lock(logMutex);
            log.emplace_back(line);
        });
        sdkKeyboard->OnAttached(device::kModel5004.vendorId, device::kModel5004.productId, "HID: test");
        keyboard->SetActiveProfile(1);
        const std::uint8_t userMode[] = { lighting::kUserMode };
        keyboard->SetParameters(1 * device::kLightingRecordSize + lighting::RecordOffset::Mode, userMode);
    }
    void TearDown() override
    {
        if (sdkKeyboard)
            sdkKeyboard->Stop();
        if (monitor)
            monitor->Stop();
        if (link)
            link->CommandDevice().Close();
        if (tree)
            tree->Stop();
    }

    // Every key in one colour, with key `changed` (an LED index, -1: none) in another.
    std::vector<Rgb> Frame(std::uint8_t level, int changed = -1, std::uint8_t other = 0) const
    {
        std::vector<Rgb> colours(leds.size(), Rgb { level, std::uint8_t(level / 2), 7 });
        if (changed >= 0)
            colours[std::size_t(changed)] = Rgb { other, 0, other };
        return colours;
    }
    // The page a frame makes on the keyboard: the LEDs' slots, everything else zero.
    std::vector<std::uint8_t> Page(const std::vector<Rgb>& colours) const
    {
        std::vector<std::uint8_t> page(device::kKeyColourPageSize, 0);
        for (std::size_t i = 0; i < leds.size(); ++i) {
            const std::size_t at = std::size_t(leds[i].slot) * device::kKeyColourBytesPerKey;
            page[at] = colours[i].red;
            page[at + 1] = colours[i].green;
            page[at + 2] = colours[i].blue;
        }
        return page;
    }
    // Submits a frame and waits until the keyboard shows it.
    void Show(const std::vector<Rgb>& colours)
    {
        const std::uint64_t writtenBefore = sdkKeyboard->FrameStatistics().framesWritten;
        sdkKeyboard->SetLedColours(0, colours);
        const std::vector<std::uint8_t> page = Page(colours);
        ASSERT_TRUE(Eventually([&] { return keyboard->KeyColours(1) == page; }));
        // The writer has left its turn once it counts the frame written: it counts after the
        // transaction's end, which the keyboard sees first.
        ASSERT_TRUE(Eventually([&] { return sdkKeyboard->FrameStatistics().framesWritten > writtenBefore; }));
        ASSERT_TRUE(Eventually([&] { return !keyboard->InTransaction(); }));
    }
    std::size_t Sent(std::uint8_t command) const
    {
        const auto requests = keyboard->Requests();
        return std::size_t(std::count_if(requests.begin(), requests.end(),
            [&](const std::vector<std::uint8_t>& r) { return r.size() > 3 && r[3] == command; }));
    }
    // The chunk numbers the key-colour writes since the last ClearRequests went to.
    std::vector<int> ChunksSent() const
    {
        std::vector<int> chunks;
        for (const auto& r : keyboard->Requests()) {
            if (r.size() > 6 && r[3] == device::CMD_WRITE_KEY_COLOURS) {
                const int address = r[5] | r[6] << 8;
                chunks.push_back(
                    address % int(device::kKeyColourPageSize) / int(lighting::kColourChunkBytes));
            }
        }
        return chunks;
    }

    settings::test::TempDir folder;
    settings::Texts texts { std::filesystem::path(VEXLO_SOURCE_DIR) / "data" };
    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<sim::SimHidrawTree> tree;
    std::unique_ptr<device::HidBackend> backend;
    std::unique_ptr<device::DeviceLink> link;
    device::PresenceState presence;
    QuietSink sink;
    std::unique_ptr<device::PresenceMonitor> monitor;
    std::vector<LedSlot> leds;
    std::unique_ptr<SdkKeyboard> sdkKeyboard;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(FramePathTest, IdenticalFramesMakeNoRequestAndOneChangedKeyWritesOneChunk)
{
    Show(Frame(40));
    EXPECT_EQ(Sent(device::CMD_WRITE_KEY_COLOURS), 8u);

    keyboard->ClearRequests();
    for (int i = 0; i < 50; ++i)
        sdkKeyboard->SetLedColours(0, Frame(40));
    EXPECT_EQ(keyboard->RequestCount(), 0u);
    EXPECT_EQ(sdkKeyboard->FrameStatistics().framesUnchanged, 50u);

    // One key of the last chunk with keys: one status read and one transaction of one chunk.
    const int last = int(std::max_element(leds.begin(), leds.end(), [](const LedSlot& a, const LedSlot& b) {
        return a.slot < b.slot;
    }) - leds.begin());
    Show(Frame(40, last, 200));
    EXPECT_EQ(ChunksSent(), std::vector<int> { leds[std::size_t(last)].slot / lighting::kColourChunkKeys });
    EXPECT_EQ(Sent(device::CMD_GET_STATUS), 1u);
    EXPECT_EQ(Sent(device::CMD_BEGIN), 1u);
    EXPECT_EQ(Sent(device::CMD_END), 1u);
    EXPECT_EQ(keyboard->RequestCount(), 4u);
    const SdkKeyboard::FrameStats stats = sdkKeyboard->FrameStatistics();
    EXPECT_EQ(stats.framesWritten, 2u);
    EXPECT_EQ(stats.transactions, 2u);
    EXPECT_EQ(stats.chunksWritten, 9u);
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);
}

TEST_F(FramePathTest, AfterARemovalAndReturnTheNextFrameWritesEveryChunk)
{
    Show(Frame(40));
    keyboard->Unplug();
    monitor->PresenceStep();
    ASSERT_FALSE(link->KeyboardConnected());
    keyboard->ResetMemory(); // what the keyboard holds after its return is not known
    keyboard->SetActiveProfile(1);
    const std::uint8_t userMode[] = { lighting::kUserMode };
    keyboard->SetParameters(1 * device::kLightingRecordSize + lighting::RecordOffset::Mode, userMode);
    keyboard->Plug();
    monitor->PresenceStep();
    ASSERT_TRUE(link->KeyboardConnected());
    sdkKeyboard->OnAttached(device::kModel5004.vendorId, device::kModel5004.productId, "HID: test");

    keyboard->ClearRequests();
    Show(Frame(40, 0, 200)); // one key changed from the last frame, every chunk written
    EXPECT_EQ(ChunksSent(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F(FramePathTest, AfterAnotherProgramPaintedTheNextFrameWritesEveryChunk)
{
    Show(Frame(40));

    // Another program (the window) paints half the page of the same profile.
    auto otherBackend = device::hidraw::MakeHidrawBackend(tree->Root());
    device::DeviceLink other(*otherBackend);
    device::PresenceState otherPresence;
    QuietSink otherSink;
    device::PresenceMonitor otherMonitor(other, otherPresence, otherSink);
    otherMonitor.SetAttachReads(false);
    otherMonitor.PresenceStep();
    ASSERT_TRUE(other.KeyboardConnected());
    std::array<std::uint8_t, device::kKeyColourPageSize> painted {};
    painted.fill(0x55);
    lighting::ColourChunks firstHalf;
    for (std::size_t k = 0; k < 4; ++k)
        firstHalf.set(k);
    ASSERT_EQ(lighting::SendKeyColourChunks(other, 1, painted, firstHalf), device::kCommandOk);
    otherMonitor.Stop();
    other.CommandDevice().Close();

    keyboard->ClearRequests();
    const std::vector<Rgb> next = Frame(40, 0, 200);
    Show(next);
    EXPECT_EQ(ChunksSent(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(keyboard->KeyColours(1), Page(next));
}

TEST_F(FramePathTest, AFailedEndIsReportedAndItsChunkWrittenAgain)
{
    Show(Frame(40));
    keyboard->ClearRequests();
    keyboard->FailCommand(device::CMD_END, 1, device::kReplyStatusFE);
    const std::vector<Rgb> next = Frame(40, 0, 200);
    sdkKeyboard->SetLedColours(0, next);
    ASSERT_TRUE(Eventually([&] { return sdkKeyboard->FrameStatistics().framesWritten == 2; }));
    const int chunk = leds[0].slot / lighting::kColourChunkKeys;
    EXPECT_EQ(ChunksSent(), (std::vector<int> { chunk, chunk }));
    EXPECT_EQ(Sent(device::CMD_END), 2u);
    EXPECT_EQ(sdkKeyboard->FrameStatistics().failedWrites, 1u);
    EXPECT_EQ(keyboard->KeyColours(1), Page(next));
    std::lock_guard lock(logMutex);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("0xFE"), std::string::npos) << log[0];
}

TEST_F(FramePathTest, FramesWaitWhileTheProfileIsNotInThePerKeyModeAndGoWhenItIs)
{
    const std::uint8_t wave[] = { 1 };
    keyboard->SetParameters(1 * device::kLightingRecordSize + lighting::RecordOffset::Mode, wave);
    keyboard->ClearRequests();
    sdkKeyboard->SetLedColours(0, Frame(10));
    sdkKeyboard->SetLedColours(0, Frame(90)); // the latest is kept
    ASSERT_TRUE(Eventually([&] { return sdkKeyboard->FrameCounts().written >= 1; }));
    ASSERT_TRUE(Eventually([&] { return !keyboard->InTransaction(); }));
    EXPECT_EQ(Sent(device::CMD_WRITE_KEY_COLOURS), 0u);

    ASSERT_TRUE(sdkKeyboard->SetCustomMode());
    ASSERT_TRUE(Eventually([&] { return keyboard->KeyColours(1) == Page(Frame(90)); }));
    EXPECT_EQ(keyboard->LightingRecord(1)[lighting::RecordOffset::Mode], lighting::kUserMode);
}

} // namespace
} // namespace vexlo::sdk::test
