// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>

namespace vexlo::ui {

// Image button drawn from five state pictures (normal, hover, pressed, disabled, fifth
// look): it shows the part of the chosen picture that lies under it, cut at
// (offset.x - 1, offset.y - 1). Optional text with a colour per look, a tool tip shown
// after 300 ms, a colour overlay, a toggle pair and a draw callback. A double click counts
// as a second click. It takes Tab focus, shows it with the focus mark, and Space, Enter and
// Return press it as a click does; its tool tip is its accessible description.
class CPngButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Normal, Hover, Pressed, Disabled, Fifth, ToggleA, ToggleB };
    using DrawCallback = std::function<void(CPngButton& button, bool normalDrawn)>;

    explicit CPngButton(QWidget* parent = nullptr, int controlId = 0);

    int controlId() const { return controlId_; }

    void SetStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
        const QImage& disabled, const QImage& fifth);
    void SetImageOffset(int x, int y);
    QPoint imageOffset() const { return offset_; }
    // Switches the fifth look on or off.
    void SetSelected(bool selected, bool redraw = true);
    bool isSelected() const { return selected_; }

    // Toggle mode: while on, the button shows pair[choice] in every look but disabled.
    void SetTogglePair(const QImage& first, const QImage& second);
    void SetToggleChoice(int choice);
    void ClearTogglePair();

    // Text drawing: point size, face, colours of normal, hover, pressed, disabled and the
    // fifth look, and Qt alignment flags.
    void SetText(bool on, int pointSize, const QString& face, const std::array<QColor, 5>& colours,
        Qt::Alignment format = Qt::AlignCenter);
    void SetTextMargins(int left, int top, int right, int bottom);
    // Angle in tenths of degrees; rotated text is bold and centred for its angle.
    void SetTextAngle(int tenths, bool rotated);

    // Creates the tool tip on first use; shown 300 ms after the mouse comes over the button,
    // always as plain text (a name like "<b>x" shows as typed).
    void SetToolTip(const QString& text, bool active);
    QString toolTipText() const { return toolTip_; }
    // The tool tip shown on hover: the text set, led by the button's whole text while the
    // text is cut to fit the button.
    QString ShownToolTip() const;
    // Whether the last paint had to cut the text to fit the button.
    bool textElided() const { return textElided_; }

    // While on, `colour` is blended over the picture at `blend` percent (capped at 100 while
    // on), so what the picture shows (a key's legend) stays readable under it. redraw false:
    // the owner draws the new colour over the button itself.
    void SetOverlay(const QColor& colour, int blend, bool on, bool redraw = true);
    bool overlayOn() const { return overlayOn_; }
    QColor overlayColour() const { return overlayColour_; }
    int overlayBlend() const { return overlayBlend_; }

    void SetDrawCallback(DrawCallback callback) { drawCallback_ = std::move(callback); }

    // The look the next paint uses.
    Look CurrentLook() const;
    // The image and source rectangle the next paint copies (null image: nothing drawn).
    QImage CurrentImage() const;
    QRect SourceRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void EnsureToolTipTimer();

    int controlId_;
    std::array<QImage, 5> images_;
    QImage toggle_[2];
    bool toggleMode_ = false;
    int toggleChoice_ = 0;
    QPoint offset_ { 1, 1 };
    bool hover_ = false;
    bool selected_ = false;

    bool textOn_ = false;
    int pointSize_ = 8;
    QString face_ = "Tahoma Unicode MS";
    std::array<QColor, 5> textColours_ { Qt::black, Qt::black, Qt::black, Qt::gray, Qt::black };
    Qt::Alignment format_ = Qt::AlignCenter;
    bool textElided_ = false;
    QMargins margins_;
    int angle_ = 0;
    bool rotated_ = false;

    QString toolTip_;
    bool toolTipActive_ = false;
    QTimer* toolTipTimer_ = nullptr;

    bool overlayOn_ = false;
    QColor overlayColour_;
    int overlayBlend_ = 0;

    DrawCallback drawCallback_;
};

} // namespace vexlo::ui
