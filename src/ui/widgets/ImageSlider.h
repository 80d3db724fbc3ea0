// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace vexlo::ui {

// Slider with the range 0..5 drawn as a track and a picture thumb. It reports its
// position as sliderPosition(control id, position) on a button press, while dragging, on
// the release, on the arrow and page keys and on the mouse wheel (the owner treats it as
// WM_SLIDER_POSITION with wParam = control id and lParam = position). Its accessible name
// is its label with its position ("Brightness, 3 of 5"), renewed as the position changes.
class ImageSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 5;

    explicit ImageSlider(QWidget* parent = nullptr, int controlId = 0);
    int controlId() const { return controlId_; }
    int position() const { return position_; }
    // Sets the position without reporting it.
    void SetPosition(int position);
    void SetThumbImage(const QImage& thumb);
    // Moves to position and reports it, as a key press does.
    void StepTo(int position);
    // The accessible name: `format` of the language file ("%s, %d of %d") filled with label,
    // position and maximum.
    void SetAccessibleLabel(const QString& label, const QString& format);

signals:
    void sliderPosition(uint32_t controlId, int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int PositionAt(int x) const;
    QRect ThumbRect() const;
    void Post(int position);
    void PositionShown();

    int controlId_;
    int position_ = 0;
    QImage thumb_;
    bool dragging_ = false;
    QString label_;
    QString nameFormat_;
    int announced_ = -1; // the position assistive tools were last told
};

} // namespace vexlo::ui
