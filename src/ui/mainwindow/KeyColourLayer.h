#pragma once
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <map>
#include <vector>

namespace vexlo::ui {

// Draws the colour frames of the key buttons in the lighting face, all in one pass, above
// the buttons. It covers only the pixels of the 2-pixel frame of each key whose colour is on
// and paints them fully, so a colour change repaints just that frame: neither the button
// nor the window behind it. Transparent for the mouse. The window's thread only.
class KeyColourLayer : public QWidget {
public:
    // Width of a key's colour frame, as a key button in border mode draws it.
    static constexpr int kFrameWidth = 2;
    // Up to this many recoloured keys are repainted one by one, more as one region.
    static constexpr std::size_t kFewFrames = 16;

    explicit KeyColourLayer(QWidget* window);

    // Key `index` at `rect` (window coordinates) shows `colour` when on. A colour change
    // repaints that frame; a key turned on or off or moved takes effect at Commit.
    void SetKey(std::size_t index, const QRect& rect, const QColor& colour, bool on);
    // Covers the frames of the keys that are on, and shows the layer while any is.
    void Commit();
    // Number of keys whose frame is drawn.
    int FramesOn() const { return framesOn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        QRect rect;
        QRegion frame; // the pixels of its frame, window coordinates
        QColor colour;
        bool on = false;
    };
    static void DrawFrame(QPainter& painter, const QRect& rect, const QColor& colour);
    QRegion Frame(const QRect& rect);

    struct SizeOrder {
        bool operator()(const QSize& a, const QSize& b) const
        {
            return a.width() != b.width() ? a.width() < b.width() : a.height() < b.height();
        }
    };

    std::vector<Key> keys_;
    std::map<QSize, QRegion, SizeOrder> frameShapes_;
    std::vector<std::size_t> recoloured_; // keys to repaint at Commit
    QRegion frames_; // the frames of the keys that are on: the layer's mask
    int framesOn_ = 0;
    bool maskStale_ = false;
};

} // namespace vexlo::ui
