// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/skin/CPngButton.h"

#include "ui/skin/ColourBlend.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QApplication>

#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

namespace vexlo::ui {
namespace {

// SetOverlay applies this ceiling to the blend percentage, and only while it switches the overlay
// on.
constexpr int kMaxBlend = 100;

// A tool tip reads text that looks like markup as rich text; a button's tip (a macro name,
// a profile file's name) is shown as the very text it is.
QString PlainToolTip(const QString& text)
{
    return "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
}

} // namespace

CPngButton::CPngButton(QWidget* parent, int controlId)
    : QAbstractButton(parent)
    , controlId_(controlId)
{
    // With hover tracking on, Qt repaints the button when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover, true);
    // Tab gives the focus; a mouse click leaves it where it is, as before.
    setFocusPolicy(Qt::TabFocus);
    setAutoFillBackground(false);
}

void CPngButton::SetStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
    const QImage& disabled, const QImage& fifth)
{
    // The order of this array is the one CurrentImage indexes: 0 normal, 1 hover, 2 pressed, 3
    // disabled, 4 fifth. Changing one means changing the other.
    images_ = { normal, hover, pressed, disabled, fifth };
    update();
}

void CPngButton::SetImageOffset(int x, int y)
{
    offset_ = QPoint(x, y);
    update();
}

void CPngButton::SetSelected(bool selected, bool redraw)
{
    // The flag is stored even when redraw is false; the fifth look then appears with whatever
    // repaint comes next.
    selected_ = selected;
    if (redraw)
        update();
}

void CPngButton::SetTogglePair(const QImage& first, const QImage& second)
{
    toggle_[0] = first;
    toggle_[1] = second;
    // The current toggleChoice_ is kept, so a choice made before the pair was set takes effect at
    // once.
    toggleMode_ = true;
    update();
}

void CPngButton::SetToggleChoice(int choice)
{
    // Any nonzero choice selects the second picture, which keeps the value within 0 and 1.
    toggleChoice_ = choice ? 1 : 0;
    update();
}

void CPngButton::ClearTogglePair()
{
    // Only the mode ends. The pair and the choice stay stored, and CurrentLook goes back to the
    // mouse and selection state.
    toggleMode_ = false;
    update();
}

void CPngButton::SetText(
    bool on, int pointSize, const QString& face, const std::array<QColor, 5>& colours, Qt::Alignment format)
{
    textOn_ = on;
    pointSize_ = pointSize;
    face_ = face;
    textColours_ = colours;
    format_ = format;
    update();
}

void CPngButton::SetTextMargins(int left, int top, int right, int bottom)
{
    margins_ = QMargins(left, top, right, bottom);
    update();
}

void CPngButton::SetTextAngle(int tenths, bool rotated)
{
    angle_ = tenths;
    rotated_ = rotated;
    update();
}

void CPngButton::SetToolTip(const QString& text, bool active)
{
    EnsureToolTipTimer();
    toolTip_ = text;
    toolTipActive_ = active;
    // An inactive tip clears the accessible description, though toolTip_ still keeps its text.
    const QString description = active ? text : QString();
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

// Creates the timer once, as a child of the button that Qt deletes with it. SetToolTip and
// enterEvent both call this, so whichever comes first creates it and later calls return at once.
void CPngButton::EnsureToolTipTimer()
{
    if (toolTipTimer_)
        return;
    toolTipTimer_ = new QTimer(this);
    toolTipTimer_->setSingleShot(true);
    toolTipTimer_->setInterval(300);
    connect(toolTipTimer_, &QTimer::timeout, this, [this] {
        // The tip is worked out when the timer fires, not when the mouse came in, so a text
        // changed during the wait shows in its latest form.
        const QString tip = ShownToolTip();
        // Never over an open menu.
        if (hover_ && !tip.isEmpty() && !QApplication::activePopupWidget())
            QToolTip::showText(QCursor::pos(), PlainToolTip(tip), this, rect());
    });
}

QString CPngButton::ShownToolTip() const
{
    const QString own = toolTipActive_ ? toolTip_ : QString();
    // textElided_ comes from the last paint. A cut text "Long name" with the tip "Info" gives
    // "Long name", a line break and "Info"; when the tip equals the text it is shown just once.
    if (!textElided_ || own == text())
        return own;
    return own.isEmpty() ? text() : text() + "\n" + own;
}

void CPngButton::SetOverlay(const QColor& colour, int blend, bool on, bool redraw)
{
    overlayOn_ = on;
    overlayColour_ = colour;
    // Switched on with 150, the overlay stores 100; switched off, it stores the number as given.
    // Negative values pass here and count as 0 in BlendColourOver.
    overlayBlend_ = on ? std::min(blend, kMaxBlend) : blend;
    if (redraw)
        update();
}

// The order of the tests is the priority of the looks. Disabled wins over the toggle pair, which
// hides pressed, hover and selected. A selected button under the mouse therefore shows hover, and
// its fifth look returns when the mouse leaves.
CPngButton::Look CPngButton::CurrentLook() const
{
    if (!isEnabled())
        return Look::Disabled;
    if (toggleMode_)
        return toggleChoice_ ? Look::ToggleB : Look::ToggleA;
    if (isDown())
        return Look::Pressed;
    if (hover_)
        return Look::Hover;
    if (selected_)
        return Look::Fifth;
    return Look::Normal;
}

QImage CPngButton::CurrentImage() const
{
    switch (CurrentLook()) {
    case Look::Normal:
        return images_[0];
    case Look::Hover:
        return images_[1];
    case Look::Pressed:
        return images_[2];
    case Look::Disabled:
        return images_[3];
    case Look::Fifth:
        return images_[4];
    case Look::ToggleA:
        return toggle_[0];
    case Look::ToggleB:
        return toggle_[1];
    }
    return {};
}

QRect CPngButton::SourceRect() const
{
    // The default offset (1, 1) cuts from the picture's top left corner (0, 0). The size is the
    // button's own, so the picture is copied without scaling.
    return QRect(offset_ - QPoint(1, 1), size());
}

void CPngButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Look look = CurrentLook();
    const QImage image = CurrentImage();
    if (overlayOn_) {
        QImage blended(size(), QImage::Format_RGB32);
        // BlendColourOver skips what lies outside the picture, so those pixels keep this black
        // instead of uninitialised memory.
        blended.fill(Qt::black);
        BlendColourOver(blended, QPoint(0, 0), image, SourceRect(), overlayColour_, overlayBlend_);
        painter.drawImage(QPoint(0, 0), blended);
    } else if (!image.isNull()) {
        // Without an overlay a null picture draws nothing, while the text and the focus mark still
        // follow.
        painter.drawImage(rect(), image, SourceRect());
    }
    if (textOn_ && !text().isEmpty()) {
        int colour = 0;
        switch (look) {
        case Look::Hover:
            colour = 1;
            break;
        case Look::Pressed:
            colour = 2;
            break;
        case Look::Disabled:
            colour = 3;
            break;
        case Look::Fifth:
            colour = 4;
            break;
        // Normal and both toggle looks share the first colour.
        default:
            colour = 0;
            break;
        }
        QFont font(face_);
        font.setPointSize(pointSize_);
        font.setWeight(rotated_ ? QFont::Black : QFont::Normal);
        painter.setPen(textColours_[colour]);
        const QRect area = rect().marginsRemoved(margins_);
        if (rotated_) {
            painter.setFont(font);
            painter.translate(area.center());
            // Qt turns clockwise for positive angles, hence the minus: 900 tenths turn the text 90
            // degrees counter-clockwise about the centre of the area.
            painter.rotate(-angle_ / 10.0);
            // Centred on the moved origin and twice the area's size, this rectangle leaves a
            // turned text room beyond the area's own width.
            painter.drawText(QRect(-area.width(), -area.height(), area.width() * 2, area.height() * 2),
                Qt::AlignCenter, text());
            // The focus mark below is drawn in plain widget coordinates, so the rotation must be
            // undone first.
            painter.resetTransform();
        } else {
            const FittedText fit = FitText(text(), font, area.size(), false);
            // Kept for ShownToolTip, which adds the whole text to the tip while it is cut here.
            textElided_ = fit.elided;
            painter.setFont(fit.font);
            painter.drawText(area, int(format_) | Qt::TextSingleLine, fit.text);
        }
    }
    if (hasFocus())
        DrawFocusMark(painter, rect());
    // Ended before the callback runs, because a widget takes one active painter at a time and the
    // callback may open its own on the button.
    painter.end();
    if (drawCallback_)
        drawCallback_(*this, look == Look::Normal);
}

void CPngButton::enterEvent(QEnterEvent* event)
{
    hover_ = true;
    update();
    if (!ShownToolTip().isEmpty()) {
        // A cut text alone can call for a tip, so the timer may not exist yet if SetToolTip was
        // never called.
        EnsureToolTipTimer();
        toolTipTimer_->start();
    }
    QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event)
{
    hover_ = false;
    // Stops a tip still waiting for its 300 ms; the timer is null until something needed a tip.
    if (toolTipTimer_)
        toolTipTimer_->stop();
    update();
    QAbstractButton::leaveEvent(event);
}

void CPngButton::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own; Enter and Return press it too, never the window's default.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that one is allowed. With Shift, Ctrl or
    // another modifier the key goes to the base class.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // A held key clicks once: its repeats are accepted below without a click, so they do not
        // reach the dialog either.
        if (!event->isAutoRepeat() && isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CPngButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a click of its own.
    mousePressEvent(event);
}

} // namespace vexlo::ui
