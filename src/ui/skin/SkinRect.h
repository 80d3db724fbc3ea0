// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "settings/SkinValues.h"

#include <QPoint>
#include <QRect>

namespace vexlo::ui {

// Placement values are read by the settings layer; the window only turns them into Qt's types.
using settings::ReadSkinRect;
using settings::SkinPoint;
using settings::SkinRect;

inline QRect ToQRect(const SkinRect& r)
{
    return QRect(r.x, r.y, r.w, r.h);
}
inline QPoint ToQPoint(const SkinPoint& p)
{
    return QPoint(p.x, p.y);
}
// The (1, 1) of a missing key: image buttons placed there are disabled.
inline bool AtMissingPlace(const SkinRect& r)
{
    return r.x == 1 && r.y == 1;
}

} // namespace vexlo::ui
