// SPDX-License-Identifier: GPL-3.0-or-later
// The window beside other programs: vexloctl run as a second process on the keyboard the
// window uses, served as a hidraw tree.
#include "KeyEditorDialog.h"

namespace vexlo::ui::test {
namespace {

class WindowBesideVexloctl : public KeyEditorDialog {
protected:
    WindowBesideVexloctl()
        : KeyEditorDialog(true)
    {
    }

    bool ProfileShownPressed(int n) const { return window_->Button(IDC_PROFILE1 + n)->isSelected(); }
};

TEST_F(WindowBesideVexloctl, AProfileChosenByVexloctlIsShownAndTakesTheNextApply)
{
    window_->show();
    ASSERT_EQ(keyboard_->ActiveProfile(), 0);
    ASSERT_TRUE(ProfileShownPressed(0));
    const std::vector<uint8_t> factory = keyboard_->FactoryKeymap();
    ASSERT_EQ(keyboard_->Keymap(2), factory);

    ASSERT_EQ(RunVexloctl({ "profile", "3" }), 0);
    // The window follows by itself, without a click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProfileShownPressed(2); }, 5000));
    EXPECT_FALSE(ProfileShownPressed(0));
    EXPECT_EQ(session_->Context().ShownProfile(), 2);

    // A plays B, applied: profile 3's key map takes it, profile 1's stays as it was.
    ClickKey(kKeyA);
    Tap(kEvB);
    Click(id::kOk);
    ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->Button(IDC_APPLY)->isEnabled(); }, 10000));
    const std::vector<uint8_t> third = keyboard_->Keymap(2);
    ASSERT_EQ(third.size(), factory.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < third.size(); ++i)
        differing += third[i] != factory[i] ? 1 : 0;
    EXPECT_GE(differing, 1u); // A's key value, and nothing else of the map
    EXPECT_LE(differing, device::kKeymapSlotSize);
    EXPECT_EQ(keyboard_->Keymap(0), factory);
    EXPECT_EQ(keyboard_->ActiveProfile(), 2);
}

} // namespace
} // namespace vexlo::ui::test
