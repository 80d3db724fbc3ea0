// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/skin/StatePicture.h"

namespace vexlo::ui {

QImage LoadStatePicture(const QString& file)
{
    QImage picture;
    if (!picture.load(file))
        return {};
    // The decoded file's alpha channel alone picks the format, so a fully opaque picture with one
    // still becomes premultiplied ARGB32.
    return picture.convertToFormat(
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

} // namespace vexlo::ui
