// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiTestMain.h"

#include "settings/IniFile.h"
#include "ui/skin/CBaseDialog.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/SkinReaders.h"
#include "ui/skin/StatePicture.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <fstream>
#include <gtest/gtest.h>

namespace vexlo::ui {
namespace {

// Drives the skin code with ini text and pictures that the tests make themselves in a temporary
// directory, so no result depends on a shipped skin. A test writes skin.ini, lets the code place a
// button, control or dialog from it, then compares geometry, state and rendered pixels with values
// worked out by hand. Button tests cut from generated gradients, where a cut that is off by a
// single pixel no longer matches. Dialog tests build on the same fixture and must save their
// pictures and ini before the dialog applies its skin.
class SkinTest : public ::testing::Test {
protected:
    // The application comes first because Qt widgets cannot be constructed without one. A failed
    // ASSERT here makes gtest skip the test body, so no test runs without its directory.
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(dir_.isValid());
    }
    settings::IniFile WriteIni(const std::string& text)
    {
        const std::string path = dir_.filePath("skin.ini").toStdString();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to IniFile. Each call replaces the previous skin.ini,
        // so a test holds one skin at a time.
        std::ofstream(path) << text;
        return settings::IniFile(path);
    }
    // A picture whose every pixel encodes its own position, so any cut can be checked.
    static QImage Gradient(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        // Red and green hold the low bytes of x and y, and blue packs the high parts. Pixel (299,
        // 199) becomes red 43, green 199, blue 16. Positions stay unique while both coordinates
        // are below 4096.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) * 16 + (y >> 8)));
        return image;
    }
    // gtest builds a new fixture for each test, so files never carry over from one test to the
    // next; the directory is removed with the fixture.
    QTemporaryDir dir_;
};

TEST_F(SkinTest, PlacedButtonShowsItsRectangleShiftedByOnePixel)
{
    // The second value carries a fifth field, which must change nothing about the placement.
    for (const char* value : { "20,30,100,24", "20,30,100,24,x7" }) {
        SCOPED_TRACE(value);
        const auto ini = WriteIni(std::string("[BUTTONINFO]\nK=") + value + "\n");
        QWidget parent;
        CPngButton button(&parent);
        // The five pictures differ by mirroring or swapped colour channels, so drawing the wrong
        // state's picture fails the pixel comparison just as a wrong offset does.
        const QImage normal = Gradient(300, 200);
        QImage hover = normal.mirrored(true, false), pressed = normal.mirrored(false, true);
        QImage disabled = normal.rgbSwapped(), fifth = hover.rgbSwapped();
        PlaceSkinButton(button, ini, "BUTTONINFO", "K", { normal, hover, pressed, disabled, fifth });
        EXPECT_EQ(button.geometry(), QRect(20, 30, 100, 24));
        EXPECT_TRUE(button.isEnabled());
        // The widget sits at 20,30 but its picture is cut one pixel further up and left: 20 - 1 =
        // 19 and 30 - 1 = 29. The corners are inclusive, so 100 by 24 pixels end at 118,52.
        EXPECT_EQ(button.SourceRect(), QRect(QPoint(19, 29), QPoint(118, 52)));

        // QImage equality also compares the format, so the grab is brought to the format of the
        // gradients first.
        const QImage drawn = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(drawn, normal.copy(19, 29, 100, 24));
        button.SetSelected(true);
        EXPECT_EQ(button.grab().toImage().convertToFormat(QImage::Format_RGB32), fifth.copy(19, 29, 100, 24));
        // The button is still selected here, so this also proves that the disabled picture wins
        // over the fifth one.
        button.setEnabled(false);
        EXPECT_EQ(
            button.grab().toImage().convertToFormat(QImage::Format_RGB32), disabled.copy(19, 29, 100, 24));
    }
}

TEST_F(SkinTest, MissingKeyGivesDisabledOnePixelButtonAtOneOne)
{
    const auto ini = WriteIni("[BUTTONINFO]\nOTHER=5,5,5,5\n");
    QWidget parent;
    CPngButton button(&parent);
    const SkinRect r = PlaceSkinButton(button, ini, "BUTTONINFO", "ABSENT", {});
    EXPECT_TRUE(AtMissingPlace(r));
    EXPECT_EQ(button.geometry(), QRect(1, 1, 1, 1));
    EXPECT_FALSE(button.isEnabled());
    // A plain control falls back to the same one-pixel place but stays enabled; only the skin
    // button is switched off when its key is absent.
    QWidget plain(&parent);
    PlaceSkinControl(plain, ini, "BUTTONINFO", "ABSENT");
    EXPECT_EQ(plain.geometry(), QRect(1, 1, 1, 1));
    EXPECT_TRUE(plain.isEnabled());
}

TEST_F(SkinTest, ValueFormsAndMoveKeepsSize)
{
    const auto ini = WriteIni("[BUTTONINFO]\nMOVE=40,50,999,999\nSHORT=7,8\nJUNK=abc\nSPACED=3, 4,5,6\n");
    QWidget parent;
    QWidget w(&parent);
    // The starting size differs from the 999,999 in MOVE, so the check below fails if the move
    // also takes over the size.
    w.setGeometry(0, 0, 33, 44);
    MoveSkinControl(w, ini, "BUTTONINFO", "MOVE");
    EXPECT_EQ(w.geometry(), QRect(40, 50, 33, 44));
    // Fields that are absent or unreadable fall back to 1 one by one: "7,8" keeps its position and
    // gets size 1 by 1, while "abc" yields 1 for all four.
    const SkinRect shortValue = ReadSkinRect(ini, "BUTTONINFO", "SHORT");
    EXPECT_EQ(ToQRect(shortValue), QRect(7, 8, 1, 1));
    EXPECT_EQ(ToQRect(ReadSkinRect(ini, "BUTTONINFO", "JUNK")), QRect(1, 1, 1, 1));
    // Blanks before a number are skipped, as the C scanner does.
    EXPECT_EQ(ToQRect(ReadSkinRect(ini, "BUTTONINFO", "SPACED")), QRect(3, 4, 5, 6));
}

TEST_F(SkinTest, OffsetButtonCutsOnePictureAtTheSecondKey)
{
    const auto ini = WriteIni("[BUTTONINFO]\nARROW=10,10,16,22\n[BUTTONINFO2]\nUP1=41,1,16,22\n");
    QWidget parent;
    CPngButton button(&parent);
    const QImage sheet = Gradient(100, 40);
    // ARROW gives the place on the parent and UP1 the place in the sheet. The same one-pixel shift
    // applies to the second key, so 41,1 cuts from 40,0.
    PlaceSkinButtonOffset(button, ini, "BUTTONINFO", "ARROW", "BUTTONINFO2", "UP1", sheet);
    EXPECT_EQ(button.geometry(), QRect(10, 10, 16, 22));
    EXPECT_EQ(button.grab().toImage().convertToFormat(QImage::Format_RGB32), sheet.copy(40, 0, 16, 22));
}

TEST_F(SkinTest, LookOrderAndClicks)
{
    QWidget parent;
    CPngButton button(&parent);
    button.setGeometry(0, 0, 10, 10);
    EXPECT_EQ(button.CurrentLook(), CPngButton::Look::Normal);
    button.SetSelected(true);
    EXPECT_EQ(button.CurrentLook(), CPngButton::Look::Fifth);
    // Selection is left on, so this shows that pressed ranks above the fifth look.
    button.setDown(true);
    EXPECT_EQ(button.CurrentLook(), CPngButton::Look::Pressed);
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.CurrentLook(), CPngButton::Look::Disabled); // even while selected
    // A disabled button would not report clicks, so it is enabled again before the mouse events
    // are sent.
    button.setEnabled(true);

    parent.resize(50, 50);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    // What the window system delivers for a double click: press, release, double click,
    // release.
    const QPointF at(5, 5);
    const QPointF global = button.mapToGlobal(at);
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        // The event's buttons state lists what is still held after the event: the left button for
        // a press or double click, nothing for a release.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(
            type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
    // The double-click event has to act as a second press, so each of the two releases completes a
    // click. Quick repeated clicking therefore loses none.
    EXPECT_EQ(clicks.count(), 2);

    // With true as the last argument 250 is limited to 100; with false it is kept as given.
    button.SetOverlay(Qt::red, 250, true);
    EXPECT_EQ(button.overlayBlend(), 100);
    button.SetOverlay(Qt::red, 250, false);
    EXPECT_EQ(button.overlayBlend(), 250);
}

TEST_F(SkinTest, ToolTipsShowNamesAsPlainText)
{
    QWidget parent;
    parent.resize(50, 50);
    CPngButton button(&parent);
    button.setGeometry(0, 0, 20, 20);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Qt gives no public access to the tip window, so it is found among the top-level widgets by
    // the object name Qt assigns to it.
    auto visibleTip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "qtooltip_label" && w->isVisible())
                return qobject_cast<QLabel*>(w);
        return static_cast<QLabel*>(nullptr);
    };
    // The first text contains a tag and an entity that would vanish or change if read as markup;
    // the second has a lone less-than sign that must survive too.
    for (const QString& tip : { QString("G1 (macro: <img src=\"x\">&amp; <b>bold</b>)"), QString("a < b") }) {
        SCOPED_TRACE(tip.toStdString());
        QToolTip::hideText();
        // Qt hides a tip with a delay. Without this wait the second round could find the label of
        // the first one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleTip() == nullptr; }));
        button.SetToolTip(tip, true);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&button, &enter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleTip() != nullptr; }));
        // What the label renders: rich text is read as a document, plain text as it stands.
        const QLabel* shown = visibleTip();
        const QString text = shown->text();
        // Repeats QLabel's own choice: with AutoText the content decides whether it is treated as
        // rich text. Either route is accepted as long as the reader sees the original characters.
        const bool rich = shown->textFormat() == Qt::RichText
            || (shown->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        EXPECT_EQ((rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text).toStdString(),
            tip.toStdString());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
    }
    QToolTip::hideText();
}

TEST_F(SkinTest, StatePicturesAreDrawnUnscaledAndAMissingOneLeavesItsLookEmpty)
{
    const QImage picture = Gradient(300, 50);
    ASSERT_TRUE(picture.save(dir_.filePath("p.bmp"), "BMP"));
    const QImage bitmap = LoadStatePicture(dir_.filePath("p.bmp"));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB32);
    // BMP stores the pixels without loss, so the loaded picture can be compared exactly.
    EXPECT_EQ(bitmap, picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(LoadStatePicture(dir_.filePath("absent.jpg")).isNull());

    QWidget parent;
    CPngButton button(&parent);
    button.setGeometry(0, 0, 20, 10);
    // Only the normal picture is null. Drawing any of the others in its place would cover the
    // magenta canvas below.
    button.SetStateImages(QImage(), picture, picture, picture, picture);
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::magenta);
    // Empty render flags leave out the window background, so only the button's own painting could
    // change the canvas.
    button.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::magenta).rgb()); // normal look: nothing drawn
}

class DialogSkinTest : public SkinTest {
protected:
    QString Save(const QImage& image, const char* name)
    {
        const QString path = dir_.filePath(name);
        // EXPECT is used because ASSERT returns without a value and cannot compile in a function
        // that returns a path.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
};

TEST_F(DialogSkinTest, MaskWhiteExceptBlackRectangleGivesThatRectangle)
{
    QImage background(200, 120, QImage::Format_RGB32);
    // The background holds no white, so taking the shape from it instead of from the mask would
    // give the full 200 by 120 area.
    background.fill(Qt::darkGray);
    QImage mask(200, 120, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter(&mask).fillRect(QRect(30, 20, 90, 50), Qt::black);
    Save(background, "bg.bmp");
    Save(mask, "mask.bmp");
    WriteIni("[SCREEN]\nMain=bg.bmp\nMask=mask.bmp\n");
    CBaseDialog dialog(1, nullptr, dir_.filePath("skin.ini"), dir_.path());
    ASSERT_TRUE(dialog.ApplySkin());
    EXPECT_EQ(dialog.size(), QSize(200, 120));
    // The exclusive-or of two regions is empty only when they cover the same pixels, which the
    // bounding rectangle alone would not prove.
    EXPECT_TRUE((dialog.mask() ^ QRegion(30, 20, 90, 50)).isEmpty());
    EXPECT_EQ(dialog.mask().boundingRect(), QRect(30, 20, 90, 50));
}

TEST_F(DialogSkinTest, WithoutMaskTheShapeComesFromTheBackground)
{
    QImage background(60, 40, QImage::Format_RGB32);
    background.fill(Qt::white);
    // Only the upper 20 rows are not white, so the expected shape is 60 by 20. The unnamed painter
    // ends with this statement, before the picture is saved.
    QPainter(&background).fillRect(QRect(0, 0, 60, 20), Qt::blue);
    Save(background, "bg.bmp");
    // A missing and an empty "Mask" both mean the background picture.
    for (const char* screen : { "Main=bg.bmp\n", "Main=bg.bmp\nMask=\n", "Mask=\nMain=bg.bmp\n" }) {
        SCOPED_TRACE(screen);
        WriteIni(std::string("[SCREEN]\n") + screen);
        CBaseDialog dialog(1, nullptr, dir_.filePath("skin.ini"), dir_.path());
        ASSERT_TRUE(dialog.ApplySkin());
        EXPECT_TRUE((dialog.mask() ^ QRegion(0, 0, 60, 20)).isEmpty());
    }
}

TEST_F(DialogSkinTest, MissingOrBrokenScreenPictureFails)
{
    const QImage bg(10, 10, QImage::Format_RGB32);
    Save(bg, "bg.bmp");
    std::ofstream(dir_.filePath("broken.png").toStdString()) << "not a picture";
    // What failed is named: the skin file without "Main", else the picture.
    const struct {
        const char* screen;
        const char* missing;
    } cases[] = {
        { "", "skin.ini" },
        { "Main=absent.png\n", "absent.png" },
        { "Main=broken.png\n", "broken.png" },
        { "Main=bg.bmp\nMask=absent.bmp\n", "absent.bmp" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        WriteIni(std::string("[SCREEN]\n") + c.screen);
        CBaseDialog dialog(1, nullptr, dir_.filePath("skin.ini"), dir_.path());
        EXPECT_FALSE(dialog.ApplySkin());
        // The reported name is the full path inside the skin directory, not the bare name from the
        // ini.
        EXPECT_EQ(dialog.missingFile(), dir_.filePath(c.missing));
    }
}

TEST_F(DialogSkinTest, DraggingTheBackgroundMovesTheDialog)
{
    QImage background(100, 80, QImage::Format_RGB32);
    background.fill(Qt::black);
    Save(background, "bg.bmp");
    WriteIni("[SCREEN]\nMain=bg.bmp\n");
    CBaseDialog dialog(1, nullptr, dir_.filePath("skin.ini"), dir_.path());
    ASSERT_TRUE(dialog.ApplySkin());
    dialog.move(100, 100);
    dialog.show();
    // The window system may place the dialog elsewhere than asked, so movement is measured from
    // where it really is.
    const QPoint start = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(10, 10));
    // The global position is worked out while the dialog is still at its start, as for a real
    // pointer. From 10,10 to 40,30 is a drag of 30,20.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), dialog.mapToGlobal(QPointF(40, 30)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(40, 30));
    // Read after the release, so the release must not move the dialog any further.
    EXPECT_EQ(dialog.pos() - start, QPoint(30, 20));
}

} // namespace
} // namespace vexlo::ui
