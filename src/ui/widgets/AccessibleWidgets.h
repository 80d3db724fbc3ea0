#pragma once

namespace vexlo::ui {

// Tells assistive tools what the program's own controls are: an ImageSlider is a slider with
// its value, a PictureButton a button (checkable while it is a switch), a control marked
// decorative a picture. Installs the factory on the first call; the controls call it.
void InstallAccessibleControls();

} // namespace vexlo::ui
