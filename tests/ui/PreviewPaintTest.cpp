#include "BoundWindow.h"

#include "ui/mainwindow/KeyButtonsView.h"
#include "ui/skin/CPngButton.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>

namespace vexlo::ui {
namespace {

std::vector<uint32_t> OverlayColours(session::ConfigSession& session)
{
    std::vector<uint32_t> colours;
    for (const session::KeyButtonView& k : session.Keys().All())
        colours.push_back(k.overlayOn ? k.overlayColour : 0xFFFFFFFFu);
    return colours;
}

// Lets the window's event loop run for ms, timers included.
void RunEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class PreviewPaint : public BoundWindow {
protected:
    // Panel on in the wave mode (code 1), whose every step changes every key's colour.
    void WaveOn()
    {
        Attach();
        PanelOn();
        const int wave = session_->Lighting().ModeTable().PositionOf(1);
        ASSERT_GE(wave, 0);
        session_->Lighting().OnModeSelected(wave);
    }
    QImage Screen() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return window_->screen()->grabWindow(window_->winId()).toImage();
    }
};

} // namespace

TEST_F(PreviewPaint, RunsOnlyWhileTheWindowIsShownAndGoesOnFromWhereItStopped)
{
    WaveOn();
    EXPECT_FALSE(window_->previewTimer().isActive()); // hidden from the start
    window_->show();
    EXPECT_TRUE(window_->previewTimer().isActive());
    window_->OnPreviewTimer();
    window_->hide();
    EXPECT_FALSE(window_->previewTimer().isActive());
    const std::vector<uint32_t> hidden = OverlayColours(*session_);
    RunEvents(4 * KeyButtonsView::kPreviewIntervalMs);
    EXPECT_EQ(OverlayColours(*session_), hidden) << "no step while hidden";

    // Shown again, the next step is the one after the last shown one.
    window_->show();
    EXPECT_TRUE(window_->previewTimer().isActive());
    window_->previewTimer().stop();
    window_->OnPreviewTimer();
    const std::vector<uint32_t> resumed = OverlayColours(*session_);
    EXPECT_NE(resumed, hidden);
    ASSERT_TRUE(session_->Lighting().PanelOn());

    // The same two steps in a fresh window from the same start give the same colours.
    window_->hide();
    TearDown();
    SetUp();
    WaveOn();
    window_->OnPreviewTimer();
    window_->OnPreviewTimer();
    EXPECT_EQ(OverlayColours(*session_), resumed);
}

TEST_F(PreviewPaint, ScreenShowsEachKeysColourInItsFrameAndTheButtonInside)
{
    WaveOn();
    window_->show();
    window_->previewTimer().stop();
    const QImage panelOff = [&] {
        session_->OnLightingPanelSwitch();
        return Screen();
    }();
    session_->OnLightingPanelSwitch();
    ASSERT_TRUE(session_->Lighting().PanelOn());
    for (int step = 0; step < 3; ++step) {
        window_->OnPreviewTimer();
        const QImage screen = Screen();
        int checked = 0;
        for (const session::KeyButtonView& k : session_->Keys().All()) {
            CPngButton* b = window_->Button(k.controlId);
            if (!b || !k.overlayOn)
                continue;
            const QColor colour(lighting::RedOf(k.overlayColour), lighting::GreenOf(k.overlayColour),
                lighting::BlueOf(k.overlayColour));
            const QRect r = b->geometry();
            // The frame's left and right edges take the colour; the middle is not covered.
            EXPECT_EQ(screen.pixelColor(r.left(), r.center().y()), colour) << k.controlId;
            EXPECT_EQ(screen.pixelColor(r.right(), r.center().y()), colour) << k.controlId;
            EXPECT_NE(screen.pixelColor(r.center()), colour) << k.controlId;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
    // Panel off: the frames are gone and the buttons look as before.
    session_->OnLightingPanelSwitch();
    EXPECT_EQ(Screen(), panelOff);
}

} // namespace vexlo::ui
