// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiTestMain.h"

#include "ui/app/CommandLine.h"
#include "ui/common/WindowPrompts.h"
#include "ui/widgets/ColourButton.h"
#include "ui/widgets/ImageSlider.h"
#include "ui/widgets/LinkLabel.h"
#include "ui/widgets/ReportList.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vexlo::ui {
namespace {

// Checks the command-line parser, the file filter conversion and four widgets through their public
// calls. The first two tests run tables of inputs and need no application. The widget tests call
// TestApp() before they build a widget, because Qt needs a QApplication first, and then drive the
// widget with simulated input or direct calls. Results are read back from widget state, from
// QSignalSpy records or from callbacks that the test installs.
TEST(CommandLineTest, SwitchesInAnyCaseAndOrder)
{
    using S = CommandLine::Switch;
    // Switches are expected in argument order, not enum order. The last row shows that a longer
    // word or a missing prefix does not match, and that --simulate sets its flag without joining
    // the switch list.
    const struct {
        QStringList args;
        std::vector<S> switches;
        bool simulate;
    } cases[] = {
        { {}, {}, false },
        { { "/KILL" }, { S::Kill }, false },
        { { "/start", "/Kill" }, { S::Start, S::Kill }, false },
        { { "--Kill", "other", "--START" }, { S::Kill, S::Start }, false },
        { { "/Starter", "Start", "--simulate" }, {}, true },
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::Parse(c.args);
        EXPECT_EQ(line.switches, c.switches) << c.args.join(' ').toStdString();
        EXPECT_EQ(line.simulate, c.simulate);
    }
}

TEST(FileDialogFilter, EachFilterShowsItsPatternsOnce)
{
    // A label that already holds its pattern is not given it twice; otherwise the patterns are
    // appended with spaces in place of semicolons. A pair with an empty label or empty patterns is
    // dropped.
    const std::pair<const char*, const char*> cases[] = {
        { "(*.vxl)|*.vxl|(*.*)|*.*||", "(*.vxl);;(*.*)" },
        { "Profiles|*.vxl;*.bak||", "Profiles (*.vxl *.bak)" },
        { "|*.vxl|Damaged||", "" },
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(QtFileFilter(filter).toStdString(), expected) << filter;
}

TEST(ImageSliderTest, ReportsPositionOnEveryUserAction)
{
    TestApp();
    ImageSlider slider(nullptr, 1178);
    slider.resize(228, 30); // 200 pixels of travel: 40 per step
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy posted(&slider, &ImageSlider::sliderPosition);
    // Argument 0 of the signal is the control id given to the constructor, argument 1 the
    // position.
    auto last = [&] { return posted.last().at(1).toInt(); };

    // The travel starts 14 pixels in, so a press 80 pixels further lands on 80 / 40 = step 2.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(14 + 80, 15));
    EXPECT_EQ(posted.last().at(0).toUInt(), 1178u);
    EXPECT_EQ(last(), 2);
    QTest::mouseMove(&slider, QPoint(14 + 160, 15));
    EXPECT_EQ(last(), 4);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(14 + 160, 15));
    EXPECT_EQ(last(), 4);
    const qsizetype afterMouse = posted.count();
    // Press, move and release report once each, even though the release repeats position 4.
    EXPECT_EQ(afterMouse, 3);

    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(last(), 5);
    QTest::keyClick(&slider, Qt::Key_Right); // stays in range, still reported
    EXPECT_EQ(last(), 5);
    QTest::keyClick(&slider, Qt::Key_PageUp);
    EXPECT_EQ(last(), 3);
    // One notch of 120 towards the user lowers the position by one, from 3 to 2.
    QWheelEvent wheel(QPointF(50, 15), slider.mapToGlobal(QPointF(50, 15)), {}, QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &wheel);
    EXPECT_EQ(last(), 2);
    // Two Right keys, one Page Up and one wheel notch make four reports; the second Right counts
    // although the position stayed at 5.
    EXPECT_EQ(posted.count(), afterMouse + 4);

    slider.SetPosition(9); // set by the owner: clamped, not reported
    EXPECT_EQ(slider.position(), 5);
    EXPECT_EQ(posted.count(), afterMouse + 4);
}

TEST(ColourButtonTest, PaletteAndOtherDialog)
{
    TestApp();
    ColourButton button(nullptr, 1152);
    EXPECT_EQ(button.colour(), QColor(Qt::white)); // the automatic colour until one is chosen
    QSignalSpy chosen(&button, &ColourButton::colourChosen);
    auto* chip = button.paletteMenu()->findChild<QToolButton*>("chip2");
    ASSERT_NE(chip, nullptr);
    chip->click();
    // Must stop the test on failure, since last() on an empty spy is not valid.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.last().at(1).value<QColor>(), ColourButton::Palette()[2]);
    EXPECT_EQ(button.colour(), ColourButton::Palette()[2]);

    // The replacement answers at once, so no modal dialog waits for a user.
    button.SetOtherColourDialog([](const QColor&) { return QColor(1, 2, 3); });
    button.paletteMenu()->findChild<QToolButton*>("other")->click();
    EXPECT_EQ(button.colour(), QColor(1, 2, 3));
    button.SetOtherColourDialog([](const QColor&) { return QColor(); }); // cancelled
    button.paletteMenu()->findChild<QToolButton*>("other")->click();
    EXPECT_EQ(button.colour(), QColor(1, 2, 3));
    // Only the chip and the accepted colour were reported; the invalid colour of a cancelled
    // dialog changes nothing and emits nothing.
    EXPECT_EQ(chosen.count(), 2);
}

TEST(ReportListTest, SingleCheckModeKeepsOneRowChecked)
{
    TestApp();
    ReportList list;
    list.SetColumns({ "Name", "File" }, { 120, 200 });
    list.SetSingleCheck(true);
    for (int i = 0; i < 3; ++i)
        list.AddRow({ QString("P%1").arg(i), "f" });
    list.SetChecked(0, true);
    list.SetChecked(2, true);
    EXPECT_FALSE(list.IsChecked(0));
    EXPECT_EQ(list.CheckedRow(), 2);
    // Leaving single-check mode keeps the check on row 2, so rows 1 and 2 can then be checked
    // together.
    list.SetSingleCheck(false);
    list.SetChecked(1, true);
    EXPECT_TRUE(list.IsChecked(1) && list.IsChecked(2));
}

TEST(LinkLabelTest, ClickOpensTheAddress)
{
    TestApp();
    LinkLabel label;
    QUrl opened;
    label.SetOpener([&](const QUrl& url) { opened = url; });
    // The address and its text are shown, never interpreted as markup.
    label.SetUrl(QUrl("https://vexlo.invalid/a?b=<c>"), "<b>site</b>");
    EXPECT_TRUE(label.text().contains("&lt;b&gt;site"));
    EXPECT_FALSE(label.text().contains("<c>"));
    // The opener receives the address stored by SetUrl, not the text carried by the signal.
    emit label.linkActivated("ignored");
    EXPECT_EQ(opened, QUrl("https://vexlo.invalid/a?b=<c>"));
}

} // namespace
} // namespace vexlo::ui
