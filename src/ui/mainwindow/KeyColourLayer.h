// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <vector>

namespace vexlo::ui {

class CPngButton;

// Shows the keys of the lighting face above the key buttons: a key whose colour is on shows
// its button's picture in the button's look with the colour blended over it, so its legend
// stays readable. The layer covers the rectangle around the keys and paints it from one
// picture of what the window shows there. A frame's recoloured keys are blended into that
// picture and shown by one repaint of the region of their rectangles: one update, and
// nothing under the layer or between the keys is painted. What changes under it (a key's hover or pressed
// look, a widget shown, hidden or moved) is copied into the picture on the next pass of the event loop.
// Transparent for the mouse. The window's thread only.
class KeyColourLayer : public QWidget {
public:
    explicit KeyColourLayer(QWidget* window);

    // Key `index` is `button`, which shows `colour` blended at `blend` percent when on (the
    // button's own overlay is set by the caller). Takes effect at Commit.
    void SetKey(std::size_t index, CPngButton* button, const QColor& colour, int blend, bool on);
    // Blends the recoloured keys into the picture and asks for one repaint of the region of
    // their rectangles; shows the layer while any key is on and hides it when none is.
    void Commit();
    // Number of keys whose colour is shown.
    int KeysOn() const { return keysOn_; }
    // Takes what the window shows under `area` (window coordinates) into the picture again.
    void RefreshUnder(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        QPointer<CPngButton> button;
        QColor colour;
        int blend = 0;
        bool on = false;
        QRegion shown; // its part not under an image button above it, window coordinates
        bool coveredByOther = false; // a widget that may let it show through lies above it
    };
    void Rebuild();
    void RenderUnder(const QRect& area);
    void ShowKey(const Key& key);
    void FlushPending();

    std::vector<Key> keys_;
    std::vector<std::size_t> recoloured_; // keys to blend again at Commit
    QRegion switched_; // keys turned on or off since the last Commit, window coordinates
    QImage picture_; // what the layer shows, layer coordinates
    QRect keysArea_; // the rectangle around every key, window coordinates
    QRegion pending_; // window areas to take again from what lies under the layer
    int keysOn_ = 0;
    bool stale_ = true; // the whole picture must be taken again before it is shown
};

} // namespace vexlo::ui
