// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QString>

class QSize;

namespace vexlo::ui {

// Texts in the skin's fixed boxes: a translation may be longer than the box was drawn for.
// The font shrinks a point at a time down to kMinFittedPointSize, the smallest type that
// still reads well on the dark skin (8 pt: 11 px at 96 dpi); a text that still does not fit
// is cut at its end with "…" (never silently in mid-word), and `elided` tells the owner to
// show the whole text in a tool tip. The language files choose words that fit at it.
inline constexpr qreal kMinFittedPointSize = 8.0;

struct FittedText {
    QFont font;
    QString text;
    bool elided = false;
};

// Fits `text` into `box` starting from `font`: on one line, or word-wrapped when `wrap`.
FittedText FitText(const QString& text, const QFont& font, const QSize& box, bool wrap);

// What a widget that fits its text keeps of the last fit: whether the text was cut, and the
// whole text as its tool tip while it is (a tool tip of the owner's own is left alone).
class ElidedTextTip {
public:
    // Whether the last paint had to cut the text.
    bool elided() const { return elided_; }

protected:
    // After each fit: shows or takes back the tool tip of `widget`.
    void FollowFit(QWidget& widget, const FittedText& fit, const QString& whole);

private:
    bool ownToolTip_ = false;
    bool elided_ = false;
};

// A label that fits its plain text into its fixed box as FitText says. Pictures and rich text
// are drawn as QLabel draws them.
class FittedLabel : public QLabel, public ElidedTextTip {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose text fits the room beside its box as FitText says.
class FittedCheckBox : public QCheckBox, public ElidedTextTip {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vexlo::ui
