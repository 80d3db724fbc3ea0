// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QDir>
#include <QString>

// Renders the pictures one skin file names: its background ("Main"), its shape ("Mask"),
// four state pictures per set listed under BACKDROP "Sets" (<set>_normal/_over/_down/
// _disable.jpg), and the plain bitmaps of section BITMAPS. Layout comes from BUTTONINFO,
// the drawing of each control from LOOK (every set) and LOOK.<set> (that set only).
namespace vexlo::skingen {

class SkinRenderer {
public:
    SkinRenderer(const QString& iniFile, const QDir& outFolder);
    // Writes every picture; false (with a message on stderr) when one cannot be written or
    // the skin file lacks what the pictures need.
    bool RenderAll();

private:
    bool RenderBackground(const QString& name);
    bool RenderMask(const QString& name);
    bool RenderSet(const QString& set);
    bool RenderBitmaps();
    bool Save(const class QImage& image, const QString& name);

    QString ini_;
    QDir out_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace vexlo::skingen
