// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/skin/CBaseDialog.h"

#include "settings/SkinValues.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstdlib>
#include <vector>

namespace vexlo::ui {

// Gives a frameless dialog its look from a skin file: a background picture that sets its size and
// a mask picture that sets its outline. OnInitDialog has to run before each showing, because
// closing by OnOK or OnCancel releases the background. The outline is cut by the window mask and,
// on Wayland, also by clipping in paintEvent. Without a title bar, the mouse handlers let the user
// drag the window by its surface, and the key handler serves F1 and can swallow Enter and Escape.
CBaseDialog::CBaseDialog(int dialogId, QWidget* parent, QString skinIniPath, QString skinFolder)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , dialogId_(dialogId)
    , skin_(settings::IniFile::ReadOnce(skinIniPath.toStdString()))
    , skinFolder_(std::move(skinFolder))
{
    // Qt then erases nothing before paintEvent, which has to cover the whole shape itself.
    setAttribute(Qt::WA_NoSystemBackground, true);
    // Wayland has no window shapes but always an alpha channel.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        paintsShape_ = true;
        setAttribute(Qt::WA_TranslucentBackground, true);
    }
    // Taken once, here: a handler the parent is given later does not reach this dialog.
    if (const auto* owner = qobject_cast<const CBaseDialog*>(parent))
        missingFileHandler_ = owner->missingFileHandler_;
}

// Loads into local images and replaces the old look only when all succeeded. On failure
// missingFile_ names the first file that stopped it, which is the skin file itself when it yields
// no picture path.
bool CBaseDialog::ApplySkin()
{
    loading_ = true;
    // An empty or missing "Mask" takes the "Main" picture; an empty "Main" is no picture.
    const settings::SkinScreen screen = settings::ReadSkinScreen(skin_.path());
    const std::filesystem::path folder = skinFolder_.toStdString();
    const auto mainPath = screen.MainPath(folder);
    const auto maskPath = screen.MaskPath(folder);
    QImage background, shape;
    missingFile_.clear();
    if (!mainPath || !maskPath)
        missingFile_ = QString::fromStdString(skin_.path().string());
    else if (!background.load(QString::fromStdString(mainPath->string())))
        missingFile_ = QString::fromStdString(mainPath->string());
    else if (*maskPath == *mainPath)
        shape = background;
    else if (!shape.load(QString::fromStdString(maskPath->string())))
        missingFile_ = QString::fromStdString(maskPath->string());
    const bool ok = missingFile_.isEmpty();
    if (ok) {
        // Painted at every repaint: kept in the format the painter copies without converting.
        background_ = background.convertToFormat(
            background.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        resize(background_.size());
        // The mask picture is needed only for the shape.
        shape_ = RegionFromMask(shape);
        setMask(shape_);
    }
    loading_ = false;
    return ok;
}

void CBaseDialog::OnInitDialog()
{
    // At once, without running destructors: the device threads may be running already.
    if (!ApplySkin()) {
        if (missingFileHandler_)
            missingFileHandler_(missingFile_);
        std::_Exit(0);
    }
}

void CBaseDialog::ReleasePictures()
{
    background_ = QImage();
}

// Calls done() directly and not accept() or reject(), so a derived reject() that calls OnCancel
// does not loop.
void CBaseDialog::OnOK()
{
    ReleasePictures();
    QDialog::done(QDialog::Accepted);
}

void CBaseDialog::OnCancel()
{
    ReleasePictures();
    QDialog::done(QDialog::Rejected);
}

// White is outside, any other colour inside; the alpha byte is masked off. Each row gives one
// rectangle per run: with white at x = 0, 1 and 5 and black at 2 to 4, it is (2, y, 3, 1). The
// runs come sorted by row and then by x, with a gap between neighbours, as QRegion::setRects
// demands.
QRegion CBaseDialog::RegionFromMask(const QImage& mask)
{
    const QImage image = mask.convertToFormat(QImage::Format_RGB32);
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && (row[x] & 0xFFFFFF) == 0xFFFFFF)
                ++x;
            const int start = x;
            while (x < image.width() && (row[x] & 0xFFFFFF) != 0xFFFFFF)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

void CBaseDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An empty shape, as from an all-white mask, means no clipping.
    if (paintsShape_ && !shape_.isEmpty())
        painter.setClipRegion(shape_);
    if (!background_.isNull())
        painter.drawImage(QPoint(0, 0), background_);
    else
        painter.fillRect(rect(), QColor(0x12, 0x15, 0x1b));
}

void CBaseDialog::showEvent(QShowEvent* event)
{
    SetReadingTabOrder(*this);
    QDialog::showEvent(event);
}

void CBaseDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        // The window manager moves the window (Wayland ignores move()); where it cannot,
        // the window follows the mouse itself.
        if (QWindow* window = windowHandle(); window && window->startSystemMove())
            return;
        dragging_ = true;
        // The grip point within the window: pressed at (500, 300) with the window at (450, 280) it
        // is (50, 20), so a move to (510, 305) puts the window at (460, 285).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

// F1 is accepted even without a handler, so it does not travel on to the parent. Enter and Escape
// that are not dropped reach QDialog, where Escape calls reject().
void CBaseDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F1:
        if (helpHandler_)
            helpHandler_();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (dropEnter_) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (dropEscape_) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vexlo::ui
