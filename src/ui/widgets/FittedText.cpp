// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/FittedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>

namespace vexlo::ui {

namespace {

// A height no text should reach, so that only the width limits the measuring.
constexpr int kUnboundedHeight = 100000;

bool Fits(const QString& text, const QFont& font, const QSize& box, bool wrap)
{
    const QFontMetrics metrics(font);
    if (!wrap)
        return metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height();
    const QRect needed
        = metrics.boundingRect(QRect(0, 0, box.width(), kUnboundedHeight), Qt::TextWordWrap, text);
    // The width matters too: wrapping here breaks only between words, so a single word wider than
    // the box sticks out and counts as not fitting.
    return needed.width() <= box.width() && needed.height() <= box.height();
}

// The wrapped lines that fit the box's height, the last one cut with "…".
QString ElideWrapped(const QString& text, const QFont& font, const QSize& box)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    // Unlike the measuring in Fits, this also breaks inside a word, so a word too long for the box
    // can go on over several lines.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString shown;
    int height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        // True when no further line fits below this one. With a line spacing of 15 and a box 40
        // high, the first line gives 30 and passes; the second gives 45 and becomes the last. The
        // first line is used even when the box is lower than one line.
        const bool lastRoom = height + 2 * metrics.lineSpacing() > box.height();
        if (lastRoom) {
            // Takes all the remaining text, not just this line's, so that the cut shows whenever
            // something is left over.
            shown += metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
            break;
        }
        // The pieces are joined without line breaks; the drawing wraps the result again.
        shown += text.mid(line.textStart(), line.textLength());
        height += metrics.lineSpacing();
    }
    layout.endLayout();
    return shown;
}

QFont WithPointSize(QFont font, qreal size)
{
    font.setPointSizeF(size);
    return font;
}

} // namespace

// Tries the font as it is, then one point smaller at a time, then the smallest size, and only then
// cuts the text. Empty text or an empty box comes back unchanged and not elided.
FittedText FitText(const QString& text, const QFont& font, const QSize& box, bool wrap)
{
    FittedText fit { font, text, false };
    if (text.isEmpty() || box.isEmpty() || Fits(text, font, box, wrap))
        return fit;
    // A font given in pixels is measured in points from here on.
    const qreal original = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    for (qreal size = original - 1.0; size >= kMinFittedPointSize; size -= 1.0) {
        fit.font = WithPointSize(font, size);
        if (Fits(text, fit.font, box, wrap))
            return fit;
    }
    // The loop steps down from the original size and can step over the minimum, so the minimum is
    // tried by itself. min() keeps a font that is already smaller from growing.
    fit.font = WithPointSize(font, std::min(original, kMinFittedPointSize));
    if (Fits(text, fit.font, box, wrap))
        return fit;
    fit.text = wrap ? ElideWrapped(text, fit.font, box)
                    : QFontMetrics(fit.font).elidedText(text, Qt::ElideRight, box.width());
    fit.elided = true;
    return fit;
}

// Shows the whole text as a tool tip while it is cut. ownToolTip_ records that the tip was set
// here, so a tip the widget already had is neither replaced nor cleared.
void ElidedTextTip::FollowFit(QWidget& widget, const FittedText& fit, const QString& whole)
{
    elided_ = fit.elided;
    if (fit.elided && (ownToolTip_ || widget.toolTip().isEmpty())) {
        // This runs at every paint, so an unchanged tip is not set again.
        if (widget.toolTip() != whole)
            widget.setToolTip(whole);
        ownToolTip_ = true;
    } else if (!fit.elided && ownToolTip_) {
        widget.setToolTip(QString());
        ownToolTip_ = false;
    }
}

void FittedLabel::paintEvent(QPaintEvent* event)
{
    // Pictures and rich text are left to QLabel, as measuring and cutting would treat markup as
    // plain letters.
    if (!pixmap().isNull() || textFormat() == Qt::RichText
        || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // QLabel's own painting is skipped on this path, so the style's background and the frame have
    // to be drawn here.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    drawFrame(&painter);
    const QRect box = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    const FittedText fit = FitText(text(), font(), box.size(), wordWrap());
    FollowFit(*this, fit, text());
    painter.setFont(fit.font);
    // visualAlignment swaps left and right for right-to-left languages.
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()))
        | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    style()->drawItemText(&painter, box, flags, palette(), isEnabled(), fit.text, foregroundRole());
}

void FittedCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect textRoom = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const FittedText fit = FitText(text(), font(), textRoom.size(), false);
    FollowFit(*this, fit, text());
    // Only the style option gets the cut text. The widget keeps the whole one, which the next
    // paint measures again and the tip shows.
    option.text = fit.text;
    // The metrics and the painter's font must change together, so that the style measures with the
    // font it draws in.
    option.fontMetrics = QFontMetrics(fit.font);
    painter.setFont(fit.font);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

} // namespace vexlo::ui
