// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/MainControls.h"
#include "lighting/ModeTable.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace vexlo::ui {
namespace {

TEST(MainControls, EachSkinKeyOnceAndEachIdOnceExceptTheDirectionLayouts)
{
    std::set<std::string> keys;
    std::map<int, int> idCount;
    for (const MainControl& c : MainControls()) {
        // insert reports false for a key that is already in the set, so the second use of a skin
        // key fails here and names the key.
        EXPECT_TRUE(keys.insert(c.skinKey).second) << c.skinKey;
        // Id 0 stands for a control without an id and may occur many times, so it is not counted.
        if (c.controlId != 0)
            ++idCount[c.controlId];
        // A control that acts is found by its id.
        if (c.kind == ControlKind::Picture || c.kind == ControlKind::Slider || c.kind == ControlKind::ModeList
            || c.kind == ControlKind::NameList || c.kind == ControlKind::ImageButton
            || c.kind == ControlKind::WebButton) {
            EXPECT_NE(c.controlId, 0) << c.skinKey;
        }
    }
    for (const auto& [id, count] : idCount) {
        const bool direction = id == lighting::LightingControlId::DirectionLabel
            || id == lighting::LightingControlId::DirectionForward
            || id == lighting::LightingControlId::DirectionBackward;
        // The three direction ids appear once in each of three layouts, so 3 is exact for them,
        // not an upper limit.
        EXPECT_EQ(count, direction ? 3 : 1) << id;
    }
}

TEST(MainControls, EveryLightingGroupIdIsAControlOfTheRightKind)
{
    std::map<int, const MainControl*> byId;
    // emplace keeps the first control of an id, so for the direction ids the checks below look at
    // one layout only.
    for (const MainControl& c : MainControls())
        byId.emplace(c.controlId, &c);
    for (const auto group : { lighting::kModeListGroup, lighting::kBrightnessGroup, lighting::kSpeedGroup,
             lighting::kDirectionGroup, lighting::kColourGroupA, lighting::kColourGroupB,
             lighting::kFourColourGroup, lighting::kUserModeGroup }) {
        // An empty group would pass the inner loop without a single check.
        ASSERT_FALSE(lighting::ControlsOfGroup(group).empty()) << group;
        for (const int id : lighting::ControlsOfGroup(group)) {
            // This must stop the test first: operator[] would add a null pointer for a missing id,
            // and the next line would follow it.
            ASSERT_TRUE(byId.count(id)) << id;
            EXPECT_NE(byId[id]->kind, ControlKind::ImageButton) << id;
            EXPECT_FALSE(byId[id]->shownAtStart) << id;
        }
    }
    namespace Id = lighting::LightingControlId;
    namespace User = lighting::UserModeControlId;
    const std::pair<int, ControlKind> kinds[] = { { Id::PanelSwitch, ControlKind::Picture },
        { Id::ModeList, ControlKind::ModeList }, { Id::BrightnessSlider, ControlKind::Slider },
        { Id::SpeedSlider, ControlKind::Slider }, { Id::ColourAButton, ControlKind::ColourButton },
        { Id::ColourBToggle, ControlKind::Picture }, { Id::ChoiceBlue, ControlKind::Picture },
        { User::ModeList, ControlKind::NameList }, { User::BaseColour, ControlKind::ColourButton },
        { User::MarkTool, ControlKind::Picture }, { IDC_PROGRESS, ControlKind::Label } };
    for (const auto& [id, kind] : kinds)
        EXPECT_EQ(byId.at(id)->kind, kind) << id;
    // The panel switch is visible from the start, unlike the controls of the groups above, so it
    // can belong to none of them.
    EXPECT_TRUE(byId.at(Id::PanelSwitch)->shownAtStart);
}

} // namespace
} // namespace vexlo::ui
