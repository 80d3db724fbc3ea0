// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

class MainWidgets;

// Names the main window's controls for assistive tools in the language `index`: image buttons
// without a text by what their tool tip says, the lighting controls by their captions, Fn and
// D1-D6 by their legends. The key buttons' names ("A, sends B") are the key buttons view's.
void NameMainControls(MainWidgets& widgets, const settings::Texts& texts, int index);

} // namespace vexlo::ui
