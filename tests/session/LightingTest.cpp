// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "lighting/ModeTable.h"
#include "settings/IniFile.h"

namespace vexlo::session::test {
namespace {

using device::CMD_BEGIN;
using device::CMD_END;
using device::CMD_GET_STATUS;
using device::CMD_READ_PARAMS;
using device::CMD_WRITE_PARAMS;

// Drives a ConfigSession against a simulated keyboard and checks the lighting part from both ends:
// the requests that reach the device, and the state and view shown to the user. Most tests put
// records, key maps or mode lists into the simulator first, then attach or sync, because the sync
// is what reads them. A lighting record takes 42 bytes per profile, so a write goes to 42 times
// the shown profile plus the byte's offset. Handlers are then called as the controls would call
// them, and the request log, the simulator's record and the view are compared. Tests that count
// requests depend on the log being empty when the action under test starts.
std::vector<std::uint8_t> SimRecord(sim::SimKeyboard& kb, int profile)
{
    return kb.LightingRecord(profile);
}

TEST_F(SessionTest, AttachBuildsTheImageThroughTheCacheFileAndReadsLightingInOneTransaction)
{
    // The active profile, the key map and the record must be in place before Attach() and
    // OnProfileSync(), which carry them into the session.
    keyboard->SetActiveProfile(1);
    // Profile 1 of the keyboard has its first key-map slot switched off.
    std::vector<std::uint8_t> map = keyboard->FactoryKeymap();
    const std::size_t slot = 8; // a named key of the factory map (Esc)
    // A key-map slot is three bytes, so slot 8 covers bytes 24 to 26. Zeroing the three of them is
    // what the session later shows as a disabled key.
    std::fill_n(map.begin() + 3 * slot, 3, 0);
    keyboard->SetKeymap(1, map);
    std::vector<std::uint8_t> record(42, 0);
    record[0] = 7;
    record[1] = 3;
    // Address 42 is the start of profile 1's record. Byte 0 is the mode and byte 1 the brightness,
    // which come back below as 7 and 3.
    keyboard->SetParameters(42, record);

    Attach();
    // Requests made while attaching are dropped, so that the reads found below come from the
    // profile sync alone.
    keyboard->ClearRequests();
    ConfigSession& s = Session();
    s.OnProfileSync();

    EXPECT_TRUE(std::filesystem::exists(s.Context().ProfileCachePath()));
    EXPECT_EQ(s.Switching().PressedProfileButton(), 1);
    EXPECT_EQ(s.Context().ShownProfile(), 1);
    EXPECT_FALSE(s.Context().PendingChanges());
    {
        // The image is read under its lock. The block ends the lock before the request and
        // lighting checks, which do not need it.
        std::lock_guard lock(s.Context().Image().CfgLock);
        const keys::KeyTable table = s.Context().Image().Table(1);
        int disabled = 0;
        for (const keys::KeyEntry& e : table)
            disabled += e.kind == keys::KIND_DISABLED;
        // Exactly one disabled key in table 1 and none in table 0 shows that each keyboard profile
        // lands in its own table.
        EXPECT_EQ(disabled, 1);
        for (const keys::KeyEntry& e : s.Context().Image().Table(0))
            EXPECT_NE(e.kind, keys::KIND_DISABLED);
    }
    // The three records are read at 0, 42, 84 between one CMD_BEGIN and its CMD_END.
    const std::vector<Request> all = Requests();
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].command == CMD_READ_PARAMS)
            reads.push_back(i);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(all[reads[0] - 1].command, CMD_BEGIN);
    EXPECT_EQ(all[reads[2] + 1].command, CMD_END);
    EXPECT_EQ(all[reads[0]].address, 0);
    EXPECT_EQ(all[reads[1]].address, 42);
    EXPECT_EQ(all[reads[2]].address, 84);
    // A read asks for 56 bytes although the records lie 42 apart, so the first read also covers
    // the first 14 bytes of the next record.
    EXPECT_EQ(all[reads[0]].length, 56);
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);

    EXPECT_EQ(s.Lighting().State().mode, 7);
    EXPECT_EQ(s.Lighting().State().brightness, 3);
    EXPECT_EQ(s.Lighting().View().modeItems.size(), 19u); // the factory list: 1..18 and 20
    // The selection is a position in the list, not a mode code: mode 7 in a list starting at 1
    // without gaps is position 6.
    EXPECT_EQ(s.Lighting().View().modeSelection, 6);
}

TEST_F(SessionTest, ModeListComesFromTheStatusBlockAndChoosingWritesTheCode)
{
    const std::uint8_t modes[] = { 3, 7, 20 };
    keyboard->SetModeList(modes);
    keyboard->SetActiveProfile(2);
    ConfigSession& s = Synced();

    EXPECT_EQ(s.Lighting().View().modeItems, (std::vector<std::string> { "Ripple", "Breath", "User" }));
    // The handler takes a list position. Position 1 of { 3, 7, 20 } is mode 7, and that code is
    // what must be written.
    s.Lighting().OnModeSelected(1);

    // Mode 7 carries a colour group: byte 0 then byte 4, at profile 2's record.
    EXPECT_EQ(
        Commands(), (std::vector<std::uint8_t> { CMD_BEGIN, CMD_WRITE_PARAMS, CMD_WRITE_PARAMS, CMD_END }));
    const auto writes = RequestsOf(CMD_WRITE_PARAMS);
    // The fields are command, length, address and data. Profile 2's record begins at 2 * 42 = 84.
    EXPECT_EQ(writes[0], (Request { CMD_WRITE_PARAMS, 1, 84, { 7 } }));
    EXPECT_EQ(writes[1].address, 84 + 4);
    EXPECT_EQ(SimRecord(*keyboard, 2)[0], 7);
    EXPECT_EQ(s.Lighting().State().mode, 7);
}

// Runs the cases in order on one session, so each starts from the record the previous one left.
// Reordering them changes the expected writes: the brightness release writes nothing because the
// drag before it ended at 2, and the multicolour toggle turns on because choosing a colour had
// cleared byte 4.
TEST_F(SessionTest, EachLightingHandlerWritesItsBytesAtTheShownProfile)
{
    ConfigSession& s = Synced(); // factory record: mode 1, brightness 5, speed 2, multicolour
    s.Switching().OnProfileButton(1); // shown 1: addresses 42 + offset
    struct Case {
        const char* name;
        std::function<void(ConfigSession&)> act;
        std::vector<Request> writes;
    };
    // A command of 6 is the parameter write. Addresses are 42 plus the byte offset: 43 brightness,
    // 44 speed, 45 direction, 46 multicolour, 47 to 49 the colour, 57 the report rate and 59 the
    // four-colour choice. The speed slider runs backwards, so the speed is 5 minus the position.
    const std::vector<Case> cases = {
        { "brightness drag over three steps",
            [](ConfigSession& c) {
                c.Lighting().OnSliderPosition(1178, 4);
                c.Lighting().OnSliderPosition(1178, 3);
                c.Lighting().OnSliderPosition(1178, 2);
            },
            { { 6, 1, 43, { 4 } }, { 6, 1, 43, { 3 } }, { 6, 1, 43, { 2 } } } },
        { "brightness released where it is", [](ConfigSession& c) { c.Lighting().OnSliderPosition(1178, 2); },
            {} },
        { "speed position 0 is speed 5", [](ConfigSession& c) { c.Lighting().OnSliderPosition(1179, 0); },
            { { 6, 1, 44, { 5 } } } },
        { "speed position 5 is speed 0", [](ConfigSession& c) { c.Lighting().OnSliderPosition(1179, 5); },
            { { 6, 1, 44, { 0 } } } },
        { "direction 255", [](ConfigSession& c) { c.Lighting().OnDirectionClicked(255); },
            { { 6, 1, 45, { 255 } } } },
        { "colour: byte 4 before 5-7",
            [](ConfigSession& c) { c.Lighting().OnColourChosen(lighting::MakeColour(1, 2, 3)); },
            { { 6, 1, 46, { 0 } }, { 6, 3, 47, { 1, 2, 3 } } } },
        { "multicolour toggled back on", [](ConfigSession& c) { c.Lighting().OnMulticolourToggled(); },
            { { 6, 1, 46, { 1 } } } },
        { "four-colour choice green", [](ConfigSession& c) { c.Lighting().OnFourColourChosen(2); },
            { { 6, 1, 59, { 2 } } } },
        { "report rate 2", [](ConfigSession& c) { c.Lighting().OnReportRateButton(2); },
            { { 6, 1, 57, { 2 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here confines the comparison to the current case; the record itself carries
        // over.
        keyboard->ClearRequests();
        c.act(s);
        EXPECT_EQ(RequestsOf(CMD_WRITE_PARAMS), c.writes);
        const auto commands = Commands();
        // A case without writes must not open a transaction either. Otherwise the writes have to
        // lie between a begin and an end command.
        if (c.writes.empty()) {
            EXPECT_TRUE(commands.empty());
        } else {
            EXPECT_EQ(commands.front(), CMD_BEGIN);
            EXPECT_EQ(commands.back(), CMD_END);
        }
    }
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);
    const std::vector<std::uint8_t> record = SimRecord(*keyboard, 1);
    EXPECT_EQ(record[1], 2);
    // Byte 5 still holds the red value 1 from the colour case: switching multicolour back on
    // rewrites byte 4 and leaves the colour bytes alone.
    EXPECT_EQ(record[5], 1);
    EXPECT_EQ(record[17], 2);
    EXPECT_EQ(s.Lighting().View().speedThumb, "11.bmp");
    EXPECT_EQ(s.Lighting().View().multicolourImage, "sjsdown.bmp");
    EXPECT_EQ(s.Lighting().View().reportRateButton, 2);
    // Profile 0's record was never touched.
    EXPECT_EQ(SimRecord(*keyboard, 0)[1], 5);
}

TEST_F(SessionTest, OutOfRangeRecordValuesShowAsTheirDocumentedChoices)
{
    std::vector<std::uint8_t> record(42, 0);
    record[0] = 17;
    record[15] = 9; // report rate
    record[17] = 7; // colour choice
    // Address 0 is profile 0's record. It has to be set before Synced(), which reads it.
    keyboard->SetParameters(0, record);
    ConfigSession& s = Synced();
    // A stored report rate of 9 is shown as button 3, and a colour choice of 7 is shown like the
    // first colour. The bytes on the keyboard stay as they are.
    EXPECT_EQ(s.Lighting().View().reportRateButton, 3);
    EXPECT_EQ(s.Lighting().View().fourColourImages[0], "hongok.bmp");
    EXPECT_EQ(s.Lighting().View().fourColourImages[1], "huang.bmp");
    EXPECT_TRUE(Requests().empty()); // shown, not rewritten
}

TEST_F(SessionTest, PanelSwitchShowsTheModesControlsAndHidesThemAgain)
{
    ConfigSession& s = Synced(); // mode 1: brightness, speed, direction (layout 2), group B
    EXPECT_FALSE(s.Lighting().State().panelOn);
    // A default-constructed LightingControlsVisible has no control visible, so the comparison also
    // catches a control added to the struct later.
    EXPECT_EQ(s.Lighting().View().visible, LightingControlsVisible {});

    s.OnLightingPanelSwitch();
    EXPECT_TRUE(s.Lighting().State().panelOn);
    const LightingControlsVisible& v = s.Lighting().View().visible;
    EXPECT_TRUE(v.modeList && v.brightness && v.speed && v.direction && v.colourGroupB);
    EXPECT_FALSE(v.colourGroupA || v.fourColour || v.userMode);
    EXPECT_EQ(s.Lighting().View().directionLayoutSuffix, "2");
    EXPECT_EQ(s.Lighting().View().panelImage, "dengdown.bmp");
    // The switch position is also kept in the ini file. A new IniFile is opened for each check, so
    // the value comes from the file and not from the session's state.
    EXPECT_EQ(settings::IniFile(userData.wskbIni).GetString("KEYCOLOR", "DengCheck", ""), "1");

    s.Lighting().SetLightingPanelOff();
    EXPECT_EQ(s.Lighting().View().visible, LightingControlsVisible {});
    EXPECT_EQ(settings::IniFile(userData.wskbIni).GetString("KEYCOLOR", "DengCheck", ""), "0");
    // Switching the panel off must also take the preview's colours off the key buttons.
    for (const KeyButtonView& b : s.Keys().All())
        EXPECT_FALSE(b.overlayOn);
}

TEST_F(SessionTest, SwitchingThePanelOnAgainGoesOnWithThePreviewWhereItStood)
{
    // The corner ripple (16) in one colour: the same steps after every start of the preview.
    constexpr std::uint8_t kCornerRipple = 16;
    const std::uint8_t modes[] = { 1, kCornerRipple };
    keyboard->SetModeList(modes);
    ConfigSession& s = Synced();
    using Overlays = std::vector<std::pair<Colour, bool>>;
    // Advances the preview by one tick and takes a copy of each key button's overlay colour and on
    // state, so that two steps can be compared as whole pictures.
    auto step = [&s] {
        s.Lighting().PreviewTick();
        Overlays shown;
        for (const KeyButtonView& b : s.Keys().All())
            shown.emplace_back(b.overlayColour, b.overlayOn);
        return shown;
    };
    s.OnLightingPanelSwitch();
    // The toggle flips the current state, so it is called only when multicolour is on; an
    // unconditional call could turn it on instead.
    if (s.Lighting().State().multicolour)
        s.Lighting().OnMulticolourToggled();
    const int ripple = s.Lighting().ModeTable().PositionOf(kCornerRipple);
    s.Lighting().OnModeSelected(ripple); // the preview starts afresh
    std::vector<Overlays> steps;
    for (int i = 0; i < 6; ++i)
        steps.push_back(step());
    // Steps 0 and 5 must differ, or the last check could not tell a preview that went on from one
    // that started again.
    ASSERT_NE(steps[5], steps[0]);

    // Choosing the same mode again restarts the preview. Five ticks then repeat steps 0 to 4,
    // which leaves step 5 as the next one.
    s.Lighting().OnModeSelected(ripple);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(step(), steps[std::size_t(i)]);
    s.Lighting().SetLightingPanelOff();
    s.OnLightingPanelSwitch();
    // Switching the panel off and on keeps the position: the next tick gives step 5, where a
    // restart would give step 0.
    EXPECT_EQ(step(), steps[5]);
}

TEST_F(SessionTest, ChoosingAnUnknownModeWritesNothingAndHidesEveryControl)
{
    // Mode 19 is offered by the keyboard but unknown to the program. Choosing it sets the shown
    // mode to 0 and leaves the keyboard's record alone.
    const std::uint8_t modes[] = { 1, 19 };
    keyboard->SetModeList(modes);
    ConfigSession& s = Synced();
    s.OnLightingPanelSwitch();
    keyboard->ClearRequests();
    s.Lighting().OnModeSelected(1);
    EXPECT_TRUE(RequestsOf(CMD_WRITE_PARAMS).empty());
    EXPECT_EQ(s.Lighting().State().mode, 0);
    EXPECT_EQ(s.Lighting().View().visible, LightingControlsVisible {});
}

TEST_F(SessionTest, KeyboardSideLightingChangeIsReadBack)
{
    ConfigSession& s = Synced();
    keyboard->PressLightingKey(); // the keyboard steps its brightness on from 5
    // The expected brightness is taken from the simulator after the key press. The assertion that
    // it is no longer 5 makes sure there is a change to read back.
    const std::uint8_t now = SimRecord(*keyboard, 0)[1];
    ASSERT_NE(now, 5);
    s.OnKeyboardLightingChanged();
    EXPECT_EQ(s.Lighting().State().brightness, now);
    EXPECT_EQ(s.Lighting().View().brightnessThumb, std::to_string(now) + ".bmp");
}

TEST_F(SessionTest, AFailedStatusReadLeavesAnEmptyModeList)
{
    // The sync fills the mode list first, so the empty list at the end shows that a failed read
    // drops the old modes instead of keeping them.
    ConfigSession& s = Synced();
    keyboard->FailReplies(1, 0xFE);
    EXPECT_EQ(s.Lighting().ReadLightingConfiguration(), -1);
    s.Lighting().RefreshLightingControls();
    EXPECT_TRUE(s.Lighting().View().modeItems.empty());
    EXPECT_EQ(s.Lighting().ModeTable().Count(), 0);
}

TEST_F(SessionTest, DefaultLightingSelectsModeOneAndWritesTheDefaultRecord)
{
    // The filler 0x33 differs from the defaults checked below, so bytes that were written can be
    // told from bytes left alone.
    std::vector<std::uint8_t> record(42, 0x33);
    keyboard->SetParameters(42, record);
    ConfigSession& s = Synced();
    s.Switching().OnProfileButton(1);
    keyboard->ClearRequests();
    s.Lighting().WriteDefaultLighting();
    const auto writes = RequestsOf(CMD_WRITE_PARAMS);
    ASSERT_FALSE(writes.empty());
    // Two stages are expected: first the single mode byte, as when mode 1 is chosen, and at the
    // end one write of 35 bytes from the start of the record.
    EXPECT_EQ(writes.front(), (Request { CMD_WRITE_PARAMS, 1, 42, { 1 } }));
    const Request& last = writes.back();
    EXPECT_EQ(last.address, 42);
    EXPECT_EQ(last.length, 35);
    const std::vector<std::uint8_t> now = SimRecord(*keyboard, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(now.begin(), now.begin() + 8),
        (std::vector<std::uint8_t> { 1, 5, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(now[20], 0);
    EXPECT_EQ(now[40], 0x33); // bytes 35-41 are never written
    // The default speed 2 is slider position 5 - 2 = 3.
    EXPECT_EQ(s.Lighting().View().speedPosition, 3);
    EXPECT_EQ(s.Lighting().View().reportRateButton, 0);
}

} // namespace
} // namespace vexlo::session::test

namespace vexlo::session::test {
namespace {

TEST_F(SessionTest, DirectionImagesFollowTheModesPairAndTheChosenDirection)
{
    const std::uint8_t modes[] = { 1, 12, 18 };
    keyboard->SetModeList(modes);
    ConfigSession& s = Synced();
    s.OnLightingPanelSwitch();
    // The position is an index into the mode list above, so the rows test modes 1, 12 and 18. The
    // image fields belong to the buttons for directions 255 and 0.
    struct Case {
        int position;
        std::uint8_t direction;
        const char* image255;
        const char* image0;
        const char* suffix;
    };
    const Case cases[] = {
        { 0, 255, "leftdown.bmp", "rightup.bmp", "2" },
        { 1, 0, "upup.bmp", "downup.bmp", "3" },
        { 2, 255, "kuosandown.bmp", "julong.bmp", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The mode comes first because it decides which pair of images and which layout the
        // direction click then updates.
        s.Lighting().OnModeSelected(c.position);
        s.Lighting().OnDirectionClicked(c.direction);
        EXPECT_EQ(s.Lighting().View().directionImage255, c.image255);
        EXPECT_EQ(s.Lighting().View().directionImage0, c.image0);
        EXPECT_EQ(s.Lighting().View().directionLayoutSuffix, c.suffix);
        EXPECT_EQ(s.Lighting().View().visible.direction, true);
    }
}

TEST_F(SessionTest, AssignedKeysAreCheckedWithATipNamingTheAssignment)
{
    std::vector<std::uint8_t> map = keyboard->FactoryKeymap();
    // Only the third byte of slot 8 changes, at index 3 * 8 + 2 = 26; the first two keep their
    // factory values.
    map[3 * 8 + 2] = 0x04; // Esc's slot now sends the key with usage 0x04 (A)
    keyboard->SetKeymap(0, map);
    ConfigSession& s = Synced();
    const KeyButtonView* esc = s.Keys().Button(1022);
    ASSERT_NE(esc, nullptr);
    EXPECT_TRUE(esc->checked);
    // The tip has to name the assignment in brackets at its end. Keys without an assignment show
    // just their name, as G1 and G9 do below.
    EXPECT_NE(esc->toolTip.find("set (key"), std::string::npos) << esc->toolTip;
    EXPECT_EQ(esc->toolTip.back(), ')');
    EXPECT_FALSE(s.Keys().Button(1010)->checked);
    EXPECT_EQ(s.Keys().Button(1000)->toolTip, "G1");
    EXPECT_EQ(s.Keys().Button(1143)->toolTip, "G9");
}

} // namespace
} // namespace vexlo::session::test
