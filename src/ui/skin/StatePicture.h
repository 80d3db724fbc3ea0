#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace vexlo::ui {

// Loads a skin picture and draws it at its own size at (0, 0) into an off-screen bitmap as
// large as the dialog's client area plus 100 pixels each way (nothing scaled; the picture's
// part beyond that square is dropped). A file that cannot be read or decoded gives a null
// image: the looks that use it stay empty.
QImage LoadStatePicture(const QString& file, const QSize& clientSize);

// Converts a platform colour value 0x00BBGGRR.
inline QColor ColourFromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace vexlo::ui
