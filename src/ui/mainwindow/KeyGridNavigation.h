// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <vector>

namespace vexlo::ui {

class CPngButton;

// Walks the on-screen keyboard with the arrow keys: Left and Right go to the nearest key of
// the same row, Up and Down to the nearest row above or below among the keys that lie over
// or under this one, and there to the key nearest by position. Hidden and disabled keys are passed over; at
// the edge the focus stays.
class KeyGridNavigation : public QObject {
public:
    KeyGridNavigation(std::vector<CPngButton*> keys, QObject* parent);
    // The key an arrow leads to from `from`; null when none lies that way.
    CPngButton* Next(const CPngButton& from, int arrowKey) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<CPngButton*> keys_;
};

} // namespace vexlo::ui
