#include "ui/skin/StatePicture.h"

#include <QPainter>

namespace vexlo::ui {

QImage LoadStatePicture(const QString& file, const QSize& clientSize)
{
    QImage picture;
    if (!picture.load(file))
        return {};
    QImage bitmap(clientSize + QSize(100, 100), QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    QPainter painter(&bitmap);
    painter.drawImage(QPoint(0, 0), picture);
    return bitmap;
}

} // namespace vexlo::ui
