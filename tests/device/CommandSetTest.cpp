// SPDX-License-Identifier: GPL-3.0-or-later

#include "SimLinkFixture.h"

#include "device/CommandSet.h"
#include "device/KeyboardIds.h"

#include <array>
#include <future>

namespace vexlo::device {
namespace {

using CommandSet = devtest::SimLinkFixture;
using devtest::Sent;

TEST_F(CommandSet, ChunkBoundaries)
{
    const struct {
        std::size_t length;
        std::vector<Sent> expected;
    } cases[] = {
        { 0, {} },
        { 1, { { CMD_WRITE_MACROS, 1, 0 } } },
        { 56, { { CMD_WRITE_MACROS, 56, 0 } } },
        { 57, { { CMD_WRITE_MACROS, 56, 0 }, { CMD_WRITE_MACROS, 1, 56 } } },
        { 113, { { CMD_WRITE_MACROS, 56, 0 }, { CMD_WRITE_MACROS, 56, 56 }, { CMD_WRITE_MACROS, 1, 112 } } },
    };
    for (const auto& c : cases) {
        keyboard->ClearRequests();
        const std::vector<uint8_t> area = devtest::Pattern(c.length, 3);
        EXPECT_EQ(CmdWriteMacros(*link, area), kCommandOk) << c.length;
        EXPECT_EQ(SentRequests(), c.expected) << c.length;
        const std::vector<uint8_t> stored = keyboard->MacroArea();
        EXPECT_TRUE(std::equal(area.begin(), area.end(), stored.begin())) << c.length;
    }
}

TEST_F(CommandSet, LaterChunkKeepsStaleBytesPastItsLengthUnderTheChecksum)
{
    const std::vector<uint8_t> area = devtest::Pattern(57, 9);
    ASSERT_EQ(CmdWriteMacros(*link, area), kCommandOk);
    const auto sent = keyboard->Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][8], area[56]);
    for (std::size_t i = 9; i < 64; ++i)
        EXPECT_EQ(sent[1][i], area[i - 8]) << i;
}

TEST_F(CommandSet, ChunkedReadStopsAtErrorStatusAndKeepsLaterChunksUntouched)
{
    const std::vector<uint8_t> area = devtest::Pattern(300, 1);
    ASSERT_TRUE(keyboard->SetMacroArea(0, area));
    keyboard->FailReplies(1, 0xFE, 2);
    std::vector<uint8_t> out(300, 0xEE);
    EXPECT_EQ(CmdReadMacros(*link, out), kCommandStatusFE);
    EXPECT_EQ(keyboard->RequestCount(), 3u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 112, area.begin()));
    for (std::size_t i = 112; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xEE) << i;
}

TEST_F(CommandSet, ErrorStatusOfEachKind)
{
    const struct {
        uint8_t status;
        CommandStatus expected;
    } cases[] = { { 0xFF, kCommandStatusFF }, { 0xFE, kCommandStatusFE } };
    for (const auto& c : cases) {
        keyboard->FailReplies(1, c.status);
        std::array<uint8_t, kStatusBlockSize> status {};
        status.fill(0x5A);
        EXPECT_EQ(CmdGetStatus(*link, status), c.expected);
        EXPECT_EQ(status[10], 0x5A) << "data of a refused reply must not be used";
        keyboard->FailReplies(1, c.status, 1);
        EXPECT_EQ(CmdWriteMacros(*link, devtest::Pattern(120, 0)), c.expected);
    }
}

struct KeymapCase {
    uint16_t vendorId;
    uint16_t productId;
    uint16_t firstAddress;
    uint8_t lastLength;
};

class KeymapAddressing : public devtest::SimLinkFixture, public ::testing::WithParamInterface<KeymapCase> {
protected:
    void SetUp() override { Attach(GetParam().vendorId, GetParam().productId); }
};

TEST_P(KeymapAddressing, ProfileTwoBlockLiesAtItsStride)
{
    const KeymapCase c = GetParam();
    std::array<uint8_t, kKeymapBufferSize> block {};
    const std::vector<uint8_t> pattern = devtest::Pattern(link->KeymapLength(), 0x21);
    std::copy(pattern.begin(), pattern.end(), block.begin());
    ASSERT_EQ(CmdWriteKeymap(*link, 2, block), kCommandOk);

    const std::vector<Sent> sent = SentRequests();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent.front(), (Sent { CMD_WRITE_KEYMAP, 56, c.firstAddress }));
    EXPECT_EQ(
        sent.back(), (Sent { CMD_WRITE_KEYMAP, c.lastLength, static_cast<uint16_t>(c.firstAddress + 336) }));
    EXPECT_EQ(keyboard->Keymap(2), pattern);
    EXPECT_NE(keyboard->Keymap(1), pattern);

    std::array<uint8_t, kKeymapBufferSize> back {};
    back.fill(0x77);
    keyboard->ClearRequests();
    ASSERT_EQ(CmdReadKeymap(*link, 2, back), kCommandOk);
    EXPECT_EQ(SentRequests().front(), (Sent { CMD_READ_KEYMAP, 56, c.firstAddress }));
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), back.begin()));
    EXPECT_EQ(back[link->KeymapLength()], 0x77) << "bytes past KeymapLength are not written";
}

INSTANTIATE_TEST_SUITE_P(Models, KeymapAddressing,
    ::testing::Values(KeymapCase { kModel5004.vendorId, kModel5004.productId, 0x02F4, 42 },
        KeymapCase { kModel5000.vendorId, kModel5000.productId, 0x0400, 48 }));

TEST_F(CommandSet, ProfileOutsideRangeSendsNothing)
{
    std::array<uint8_t, kKeymapBufferSize> block {};
    EXPECT_EQ(CmdReadKeymap(*link, 3, block), kCommandBadProfile);
    EXPECT_EQ(CmdWriteKeymap(*link, 3, block), kCommandBadProfile);
    EXPECT_EQ(CmdReadKeymap(*link, -1, block), kCommandBadProfile);
    EXPECT_EQ(CmdWriteKeyColours(*link, 3, 0, std::array<uint8_t, 3> {}), kCommandBadProfile);
    EXPECT_EQ(SetCurrentProfile(*link, 3), kCommandBadProfile);
    EXPECT_EQ(keyboard->RequestCount(), 0u);
}

TEST_F(CommandSet, KeyColoursOfKey100InProfile1)
{
    const std::array<uint8_t, 3> rgb { 0x12, 0x34, 0x56 };
    ASSERT_EQ(CmdWriteKeyColours(*link, 1, 100, rgb), kCommandOk);
    EXPECT_EQ(SentRequests(), (std::vector<Sent> { { CMD_WRITE_KEY_COLOURS, 3, 0x032C } }));
    const std::vector<uint8_t> page = keyboard->KeyColours(1);
    EXPECT_EQ(page[300], 0x12);
    EXPECT_EQ(page[301], 0x34);
    EXPECT_EQ(page[302], 0x56);
}

TEST_F(CommandSet, DefaultKeymapAndStatusComeFromTheKeyboard)
{
    std::array<uint8_t, kKeymapBufferSize> factory {};
    ASSERT_EQ(CmdReadDefaultKeymap(*link, factory), kCommandOk);
    const std::vector<uint8_t> expected = keyboard->FactoryKeymap();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), factory.begin()));
    EXPECT_EQ(SentRequests().size(), 7u);

    keyboard->SetFirmwareVersion(0x0207);
    keyboard->SetMacroCapacityUnits(64);
    std::array<uint8_t, kStatusBlockSize> status {};
    ASSERT_EQ(CmdGetStatus(*link, status), kCommandOk);
    EXPECT_EQ(status[kStatusFirmwareOffset], 0x07);
    EXPECT_EQ(status[kStatusFirmwareOffset + 1], 0x02);
    EXPECT_EQ(status[kStatusMacroCapacityOffset], 64);
}

TEST_F(CommandSet, ParameterWritesInsideATransaction)
{
    ASSERT_EQ(CmdBegin(*link), kCommandOk);
    EXPECT_TRUE(keyboard->InTransaction());
    const std::array<uint8_t, 1> rate { 3 };
    ASSERT_EQ(CmdWriteParams(*link, 42 + 15, rate), kCommandOk);
    ASSERT_EQ(CmdEnd(*link), kCommandOk);
    EXPECT_FALSE(keyboard->InTransaction());
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);
    EXPECT_EQ(keyboard->LightingRecord(1)[15], 3);

    std::array<uint8_t, 56> record {};
    ASSERT_EQ(CmdReadParams(*link, 84, record), kCommandOk);
    EXPECT_EQ(SentRequests().back(), (Sent { CMD_READ_PARAMS, 56, 84 }));
    const std::vector<uint8_t> third = keyboard->LightingRecord(2);
    EXPECT_TRUE(std::equal(third.begin(), third.end(), record.begin()));
}

TEST_F(CommandSet, LightingRecordsAreReadInOneTransactionAndAFailedOneKeepsItsBytes)
{
    std::array<std::array<uint8_t, kLightingRecordSize>, kProfileCount> records {};
    records[1].fill(0xEE);
    // CMD_BEGIN and the first record pass; the second is refused.
    keyboard->FailReplies(1, 0xFE, 2);
    EXPECT_EQ(ReadLightingRecords(*link, records), kCommandStatusFE);
    EXPECT_EQ(SentRequests(),
        (std::vector<Sent> { { CMD_BEGIN, 0, 0 }, { CMD_READ_PARAMS, 56, 0 }, { CMD_READ_PARAMS, 56, 42 },
            { CMD_READ_PARAMS, 56, 84 }, { CMD_END, 0, 0 } }));
    for (int p : { 0, 2 }) {
        const std::vector<uint8_t> record = keyboard->LightingRecord(p);
        EXPECT_TRUE(std::equal(record.begin(), record.end(), records[std::size_t(p)].begin())) << p;
    }
    std::array<uint8_t, kLightingRecordSize> untouched {};
    untouched.fill(0xEE);
    EXPECT_EQ(records[1], untouched);
    EXPECT_FALSE(keyboard->InTransaction());
}

TEST_F(CommandSet, GetCurrentProfileReadsTheKeyboardOnce)
{
    keyboard->SetActiveProfile(2);
    EXPECT_EQ(GetCurrentProfile(*link), 2);
    EXPECT_EQ(GetCurrentProfile(*link), 2);
    EXPECT_EQ(SentRequests(), (std::vector<Sent> { { CMD_GET_STATUS, 44, 0 } }));
    EXPECT_EQ(link->ActiveProfileCache(), 2);
}

TEST_F(CommandSet, GetCurrentProfileLeavesUnknownWhenTheReadFailsOrMakesNoSense)
{
    keyboard->FailReplies(1, 0xFF);
    EXPECT_EQ(GetCurrentProfile(*link), -1);
    EXPECT_EQ(link->ActiveProfileCache(), -1);

    const std::array<uint8_t, 1> nonsense { 7 };
    ASSERT_TRUE(keyboard->SetStatusBytes(kStatusActiveProfileOffset, nonsense));
    EXPECT_EQ(GetCurrentProfile(*link), -1);
    EXPECT_EQ(link->ActiveProfileCache(), -1);

    keyboard->SetActiveProfile(1);
    EXPECT_EQ(GetCurrentProfile(*link), 1);
}

TEST_F(CommandSet, SetCurrentProfileWritesTheBlockBackWithTheNewProfile)
{
    const std::vector<uint8_t> before = keyboard->StatusBlock();
    ASSERT_EQ(SetCurrentProfile(*link, 1), kCommandOk);
    EXPECT_EQ(link->ActiveProfileCache(), 1);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    const auto sent = keyboard->Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][3], CMD_SET_STATUS);
    std::vector<uint8_t> expected = before;
    expected[kStatusActiveProfileOffset] = 1;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sent[1].begin() + 8));
}

TEST_F(CommandSet, SetCurrentProfileFailures)
{
    // Rejected write: the cache becomes unknown.
    link->SetActiveProfileCache(0);
    keyboard->FailReplies(1, 0xFE, 1);
    EXPECT_EQ(SetCurrentProfile(*link, 2), kCommandStatusFE);
    EXPECT_EQ(link->ActiveProfileCache(), -1);
    EXPECT_EQ(keyboard->ActiveProfile(), 0);

    // Failed read: nothing written, the cache stays.
    link->SetActiveProfileCache(0);
    keyboard->ClearRequests();
    keyboard->FailReplies(1, 0xFF);
    EXPECT_EQ(SetCurrentProfile(*link, 2), kCommandStatusFF);
    EXPECT_EQ(link->ActiveProfileCache(), 0);
    EXPECT_EQ(SentRequests(), (std::vector<Sent> { { CMD_GET_STATUS, 44, 0 } }));

    // Negative profile: nothing at all.
    keyboard->ClearRequests();
    EXPECT_EQ(SetCurrentProfile(*link, -1), kCommandOk);
    EXPECT_EQ(keyboard->RequestCount(), 0u);
    EXPECT_EQ(link->ActiveProfileCache(), 0);
}

// The machine's sleep: the hold of another thread in flight ends first, then nothing reaches
// the keyboard until the pause ends.
TEST_F(CommandSet, APauseWaitsForTheHoldInFlightThenRefusesEveryExchangeUntilItEnds)
{
    keyboard->SetRecordRequests(true);
    ASSERT_EQ(link->AcquireInterface(1000), kCommandOk);
    std::promise<void> entered;
    auto pausing = std::async(std::launch::async, [&] {
        entered.set_value();
        link->SetPaused(true);
    });
    entered.get_future().wait();
    // The pause cannot end before this thread gives the interface back.
    std::array<uint8_t, kStatusBlockSize> status {};
    EXPECT_EQ(CmdGetStatus(*link, status), kCommandOk) << "the hold in flight goes on";
    link->ReleaseInterface();
    pausing.wait();
    EXPECT_TRUE(link->Paused());

    keyboard->ClearRequests();
    EXPECT_EQ(CmdGetStatus(*link, status), kCommandBusy);
    EXPECT_EQ(SetCurrentProfile(*link, 2), kCommandBusy);
    EXPECT_EQ(keyboard->RequestCount(), 0u);

    link->SetPaused(false);
    EXPECT_EQ(SetCurrentProfile(*link, 2), kCommandOk);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
}

} // namespace
} // namespace vexlo::device
