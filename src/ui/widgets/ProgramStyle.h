// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProxyStyle>

namespace vexlo::ui {

// The toolkit's Fusion look with check boxes that can be seen on the dark palette in both
// states: Fusion frames an unticked box in a shade darker than the window, which the dark
// window swallows. Here the box has a light frame and a raised fill; ticked, it is filled
// with the accent colour and carries a white tick.
class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;
};

} // namespace vexlo::ui
