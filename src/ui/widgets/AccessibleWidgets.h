// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QString;
class QWidget;

namespace vexlo::ui {

// Tells assistive tools what the program's own controls are: an ImageSlider is a slider with
// its value, a PictureButton a button (checkable while it is a switch), a control marked
// decorative a picture. Installs the factory on the first call; the controls call it.
void InstallAccessibleControls();

// While `cover` shows, its parent tells assistive tools only of `cover` and of the siblings
// marked with KeepAboveCover: the controls under it can be neither seen nor reached, so they
// leave the accessibility tree until it hides again.
void SetAccessibleCover(QWidget& cover);
void KeepAboveCover(QWidget& control);

// Names a control for assistive tools. A drop-down list also gets a hidden caption label
// for it: on Linux assistive tools read a list's current item as its name and its caption
// through the label's relation.
void SetAccessibleCaption(QWidget& control, const QString& caption);

} // namespace vexlo::ui
