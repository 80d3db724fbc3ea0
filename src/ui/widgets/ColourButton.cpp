// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/ColourButton.h"

#include "ui/widgets/KeyboardFocus.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace vexlo::ui {

const QColor* ColourButton::Palette()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. The order is the order in the menu, eight to a row.
    static const QColor colours[kPaletteSize] = { QColor(0xff, 0x00, 0x00), QColor(0xff, 0x80, 0x00),
        QColor(0xff, 0xff, 0x00), QColor(0x80, 0xff, 0x00), QColor(0x00, 0xff, 0x00),
        QColor(0x00, 0xff, 0x80), QColor(0x00, 0xff, 0xff), QColor(0x00, 0x80, 0xff),
        QColor(0x00, 0x00, 0xff), QColor(0x80, 0x00, 0xff), QColor(0xff, 0x00, 0xff),
        QColor(0xff, 0x00, 0x80), QColor(0xff, 0xff, 0xff), QColor(0xc0, 0xc0, 0xc0),
        QColor(0x80, 0x80, 0x80), QColor(0x00, 0x00, 0x00) };
    return colours;
}

ColourButton::ColourButton(QWidget* parent, int controlId)
    : QPushButton(parent)
    , controlId_(controlId)
{
    // window() is evaluated when the dialog opens, so the dialog belongs to the window the button
    // is in by then.
    otherDialog_ = [this](const QColor& initial) { return QColorDialog::getColor(initial, window()); };
    BuildMenu();
    connect(this, &QPushButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

// The menu holds one action that carries a whole panel of buttons. These are not menu actions, so
// a click on them does not close the menu, and each handler closes it itself.
void ColourButton::BuildMenu()
{
    menu_ = new QMenu(this);
    auto* panel = new QWidget(menu_);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* grid = new QGridLayout();
    grid->setSpacing(4);
    for (int i = 0; i < kPaletteSize; ++i) {
        auto* chip = new QToolButton(panel);
        chip->setObjectName(QString("chip%1").arg(i));
        chip->setFixedSize(22, 22);
        chip->setStyleSheet(QString("QToolButton{background:%1;border:1px solid #3a414e;border-radius:4px}"
                                    "QToolButton:hover{border:1px solid #ffffff}")
                                .arg(Palette()[i].name()));
        const QColor c = Palette()[i];
        connect(chip, &QToolButton::clicked, this, [this, c] {
            menu_->close();
            Choose(c);
        });
        // Eight chips to a row: chip 10 goes to row 1, column 2.
        grid->addWidget(chip, i / 8, i % 8);
    }
    layout->addLayout(grid);
    auto* other = new QToolButton(panel);
    other->setObjectName("other");
    other->setText(tr("Other..."));
    other->setToolButtonStyle(Qt::ToolButtonTextOnly);
    other->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(other, &QToolButton::clicked, this, [this] {
        // The menu closes before the dialog opens, so that the popup does not hold the input the
        // dialog needs.
        menu_->close();
        // Without a dialog function the result is an invalid colour, the same as a cancel, and
        // nothing is chosen.
        const QColor c = otherDialog_ ? otherDialog_(colour()) : QColor();
        if (c.isValid())
            Choose(c);
    });
    layout->addWidget(other);
    auto* action = new QWidgetAction(menu_);
    action->setDefaultWidget(panel);
    menu_->addAction(action);
}

// Emits no signal, so an owner can show a stored colour without hearing colourChosen. An invalid
// colour brings the automatic one back.
void ColourButton::SetColour(const QColor& colour)
{
    chosen_ = colour;
    ColourShown();
}

void ColourButton::SetAutomaticColour(const QColor& colour)
{
    automatic_ = colour;
    ColourShown();
}

void ColourButton::ColourShown()
{
    // The description is compared first to spare tools a needless change. name() leaves out alpha,
    // so a change of alpha alone only repaints.
    update();
    // Assistive tools read the colour as its web notation ("#ff8000").
    if (colour().name() != accessibleDescription())
        setAccessibleDescription(colour().name());
}

void ColourButton::Choose(const QColor& colour)
{
    // The colour is set before the signal, so a slot that reads colour() gets the new one.
    SetColour(colour);
    emit colourChosen(controlId_, colour);
}

void ColourButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the smoothed border line inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(underMouse() ? QColor(0x3d, 0xa5, 0xff) : QColor(0x3a, 0x41, 0x4e), 1));
    p.setBrush(QColor(0x24, 0x29, 0x33));
    p.drawRoundedRect(r, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(colour());
    // The 16 on the right leave room for the arrow. In a button 60 wide the frame ends at 58.5,
    // the colour field at 42.5, and the arrow spans 47.5 to 53.5.
    p.drawRoundedRect(r.adjusted(4, 4, -16, -4), 4, 4);
    p.setPen(QPen(QColor(0xaa, 0xb2, 0xc0), 1.5));
    const QPointF c(r.right() - 8, r.center().y());
    p.drawLine(c + QPointF(-3, -1.5), c + QPointF(0, 1.5));
    p.drawLine(c + QPointF(0, 1.5), c + QPointF(3, -1.5));
    if (hasFocus())
        DrawFocusMark(p, rect());
}

} // namespace vexlo::ui
