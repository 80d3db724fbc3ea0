// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/keyeditor/CompositeControls.h"
#include "ui/skin/SkinReaders.h"

#include <QImage>
#include <QMap>
#include <QObject>
#include <array>

namespace vexlo::ui {

class CBaseDialog;
class CPngButton;

// The key editor's widgets, built once from CompositeControls() on the dialog, placed by the
// composite skin and cut from its five picture sets; found by control id. Image buttons and
// check boxes report a click as clicked(id), lists a choice as listChosen(id, index). The
// window's thread only.
class CompositeWidgets : public QObject {
    Q_OBJECT
public:
    explicit CompositeWidgets(CBaseDialog& dialog);

    // The style sheet of the dialog's plain widgets.
    static const char* DialogStyle();

    // Loads the picture sets from the "Skins/" folder of programFolder at the size of the
    // dialog's background (a picture that cannot be read leaves its looks empty), then builds
    // and places every control. Once; later calls do nothing.
    void Build(const QString& programFolder);
    bool Built() const { return built_; }

    CPngButton* Button(int controlId) const;
    QWidget* Control(int controlId) const { return controls_.value(controlId); }
    // Places an image button again with the looks of another picture set.
    void SkinButton(int controlId, PictureSet set);

signals:
    void clicked(int controlId);
    void listChosen(int controlId, int index);

private:
    QWidget* MakeControl(const CompositeControl& control);
    StateImages ImagesOf(PictureSet set) const;

    CBaseDialog& dialog_;
    std::array<std::array<QImage, 4>, kPictureSetCount> pictures_ {};
    QMap<int, QWidget*> controls_;
    bool built_ = false;
};

} // namespace vexlo::ui
