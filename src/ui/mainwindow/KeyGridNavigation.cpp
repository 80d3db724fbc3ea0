// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/KeyGridNavigation.h"

#include "ui/skin/CPngButton.h"

#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vexlo::ui {

KeyGridNavigation::KeyGridNavigation(std::vector<CPngButton*> keys, QObject* parent)
    : QObject(parent)
    , keys_(std::move(keys))
{
    for (CPngButton* key : keys_)
        key->installEventFilter(this);
}

CPngButton* KeyGridNavigation::Next(const CPngButton& from, int arrowKey) const
{
    const QRect at = from.geometry();
    const QPoint centre = at.center();
    const bool across = arrowKey == Qt::Key_Left || arrowKey == Qt::Key_Right;
    const int sign = arrowKey == Qt::Key_Left || arrowKey == Qt::Key_Up ? -1 : 1;
    struct Candidate {
        CPngButton* key;
        int along; // distance in the arrow's direction
        int aside; // distance across it
    };
    std::vector<Candidate> candidates;
    for (CPngButton* key : keys_) {
        if (key == &from || !key->isVisible() || !key->isEnabled())
            continue;
        const QPoint c = key->geometry().center();
        const int along = sign * (across ? c.x() - centre.x() : c.y() - centre.y());
        const int aside = std::abs(across ? c.y() - centre.y() : c.x() - centre.x());
        // A row: centres within half the key's height; the next row lies past the key's edge.
        if (across ? (along <= 0 || aside > at.height() / 2) : along <= at.height() / 2)
            continue;
        candidates.push_back({ key, along, aside });
    }
    if (candidates.empty())
        return nullptr;
    if (across)
        return std::min_element(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.along < b.along; })
            ->key;
    // Up and Down: keys that lie above or below this one (the G keys' column has rows of
    // its own), else any; of them the nearest row, then the key nearest across within it.
    const auto overlaps = [&at](const Candidate& c) {
        const QRect other = c.key->geometry();
        return other.right() >= at.left() && other.left() <= at.right();
    };
    if (std::any_of(candidates.begin(), candidates.end(), overlaps))
        std::erase_if(candidates, [&overlaps](const Candidate& c) { return !overlaps(c); });
    int nearestRow = std::numeric_limits<int>::max();
    for (const Candidate& c : candidates)
        nearestRow = std::min(nearestRow, c.along);
    CPngButton* best = nullptr;
    int bestAside = std::numeric_limits<int>::max();
    // Between two keys of a staggered row, the left one.
    for (const Candidate& c : candidates)
        if (c.along <= nearestRow + at.height() / 2
            && (c.aside < bestAside || (c.aside == bestAside && c.key->x() < best->x()))) {
            best = c.key;
            bestAside = c.aside;
        }
    return best;
}

bool KeyGridNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    if ((key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        || (press->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (auto* from = qobject_cast<CPngButton*>(watched))
        if (CPngButton* next = Next(*from, key))
            next->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace vexlo::ui
