// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundWindow.h"

#include "keys/KeyTables.h"
#include "ui/mainwindow/KeyButtonsView.h"
#include "ui/mainwindow/KeyColourLayer.h"
#include "ui/skin/CPngButton.h"

#include <QPaintEvent>

#include <QScreen>
#include <QTimer>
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

// Runs the window's event loop until a timer of ms started now has fired: every timer due
// before it has had its turn by then.
bool RunEventsFor(int ms)
{
    bool fired = false;
    QTimer::singleShot(ms, [&fired] { fired = true; });
    return QTest::qWaitFor([&fired] { return fired; }, 60000);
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
    // What the window shows once it is exposed and the repaints asked for have been made:
    // widgets ask for them with a posted update request, which is delivered here rather than
    // after a guessed time.
    QImage Screen() const
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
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
    ASSERT_TRUE(RunEventsFor(4 * KeyButtonsView::kPreviewIntervalMs));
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

namespace {

// The brightest and the darkest pixel of a key's own picture: its legend and its cap.
struct KeyPixels {
    QPoint legend;
    QPoint cap;
    int contrast = 0;
};
KeyPixels LegendAndCap(const CPngButton& b)
{
    const QImage picture = b.CurrentImage().copy(b.SourceRect());
    KeyPixels found { {}, {}, 0 };
    int brightest = -1, darkest = 256;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            if (grey > brightest) {
                brightest = grey;
                found.legend = QPoint(x, y);
            }
            if (grey < darkest) {
                darkest = grey;
                found.cap = QPoint(x, y);
            }
        }
    found.contrast = brightest - darkest;
    return found;
}

// Picture and colour mixed half and half, as the screen should show them.
QColor HalfAndHalf(QRgb picture, const QColor& colour)
{
    return QColor((qRed(picture) + colour.red()) / 2, (qGreen(picture) + colour.green()) / 2,
        (qBlue(picture) + colour.blue()) / 2);
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1;
}

// Counts paints of the window and its widgets, and the region the colour layer paints (in
// window coordinates).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& window)
        : window_(window)
    {
        window.installEventFilter(this);
        for (QWidget* w : window.findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int layerPaints = 0;
    int otherPaints = 0;
    QRegion layerRegion;
    QWidget& window_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (dynamic_cast<KeyColourLayer*>(watched)) {
            ++layerPaints;
            layerRegion += static_cast<QPaintEvent*>(event)->region().translated(
                static_cast<QWidget*>(watched)->mapTo(&window_, QPoint(0, 0)));
        } else {
            ++otherPaints;
        }
        return false;
    }
};

} // namespace

TEST_F(PreviewPaint, LegendsStayReadableUnderTheColourInUserAndAnimatedModes)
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
    const int userMode = session_->Lighting().ModeTable().PositionOf(20);
    ASSERT_GE(userMode, 0);
    // Wave, then the user mode with the keys painted from the keyboard's colour page.
    for (const int position : { session_->Lighting().ModeTable().PositionOf(1), userMode }) {
        session_->Lighting().OnModeSelected(position);
        for (int step = 0; step < 2; ++step) {
            window_->OnPreviewTimer();
            const QImage screen = Screen();
            int legends = 0;
            for (const session::KeyButtonView& k : session_->Keys().All()) {
                CPngButton* b = window_->Button(k.controlId);
                if (!b || !k.overlayOn)
                    continue;
                const QColor colour(lighting::RedOf(k.overlayColour), lighting::GreenOf(k.overlayColour),
                    lighting::BlueOf(k.overlayColour));
                const KeyPixels key = LegendAndCap(*b);
                const QImage picture = b->CurrentImage().copy(b->SourceRect());
                const QPoint at = b->geometry().topLeft();
                const QColor legend = screen.pixelColor(at + key.legend);
                const QColor cap = screen.pixelColor(at + key.cap);
                EXPECT_TRUE(Near(legend, HalfAndHalf(picture.pixel(key.legend), colour)))
                    << k.controlId << " legend " << legend.name().toStdString();
                EXPECT_TRUE(Near(cap, HalfAndHalf(picture.pixel(key.cap), colour)))
                    << k.controlId << " cap " << cap.name().toStdString();
                if (key.contrast < 64)
                    continue; // a key without a legend
                ++legends;
                EXPECT_GE(qGray(legend.rgb()) - qGray(cap.rgb()), key.contrast / 2 - 2) << k.controlId;
            }
            EXPECT_GT(legends, 100) << "mode position " << position;
        }
    }
    // The mouse over a key in the user mode: its hover look, under the colour.
    const CPngButton* hovered = window_->Button(keys::MainKeyList[20].controlId);
    ASSERT_NE(hovered, nullptr);
    QTest::mouseMove(window_.get(), hovered->geometry().center());
    ASSERT_EQ(hovered->CurrentLook(), CPngButton::Look::Hover);
    const QImage hover = hovered->CurrentImage().copy(hovered->SourceRect());
    const QPoint corner = hovered->geometry().topLeft() + QPoint(3, 3);
    // The hover look reaches the layer through the button's own repaint: wait for it.
    const QColor underColour = HalfAndHalf(hover.pixel(3, 3), hovered->overlayColour());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Near(Screen().pixelColor(corner), underColour); }, 5000))
        << Screen().pixelColor(corner).name().toStdString() << " instead of "
        << underColour.name().toStdString();

    // Panel off: the colours are gone and the buttons look as before.
    QTest::mouseMove(window_.get(), QPoint(1, 1));
    session_->OnLightingPanelSwitch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen() == panelOff; }, 5000));
}

TEST_F(PreviewPaint, AFrameRepaintsOnlyTheKeysWhoseColourChangedAndAnUnchangedFrameNothing)
{
    WaveOn();
    window_->show();
    window_->previewTimer().stop();
    // The rain (code 15) changes a few keys per frame, the wave (code 1) every key.
    for (const int code : { 15, 1 }) {
        SCOPED_TRACE(code);
        const int position = session_->Lighting().ModeTable().PositionOf(code);
        ASSERT_GE(position, 0);
        session_->Lighting().OnModeSelected(position);
        for (int i = 0; i < 3; ++i)
            window_->OnPreviewTimer();
        Screen();
        const std::vector<uint32_t> before = OverlayColours(*session_);
        PaintCounter paints(*window_);
        window_->OnPreviewTimer();
        Screen();
        const std::vector<uint32_t> after = OverlayColours(*session_);
        QRegion changed;
        const auto& keys = session_->Keys().All();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (const CPngButton* b = window_->Button(keys[i].controlId); b && before[i] != after[i])
                changed += QRect(b->mapTo(window_.get(), QPoint(0, 0)), b->size());
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_GE(paints.layerPaints, 1);
        EXPECT_EQ(paints.layerRegion, changed) << "the changed keys, not the rectangle around them";
        EXPECT_EQ(paints.otherPaints, 0) << "nothing under the layer repaints";
    }
    // The static rings (code 6) paint the same colours at every step.
    const int rings = session_->Lighting().ModeTable().PositionOf(6);
    ASSERT_GE(rings, 0);
    session_->Lighting().OnModeSelected(rings);
    window_->OnPreviewTimer();
    window_->OnPreviewTimer();
    Screen();
    PaintCounter paints(*window_);
    window_->OnPreviewTimer();
    Screen();
    EXPECT_EQ(paints.layerPaints + paints.otherPaints, 0);
}

} // namespace vexlo::ui
