// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QRect>
#include <QString>

#include "ui/common/TextLookup.h"
#include <string_view>
#include <vector>

class QLabel;

namespace vexlo::ui {

class CBaseDialog;

// Texts set over a skinned dialog's background from its skin section "CAPTIONS", so that
// headings follow the language instead of being painted into the pictures. Each key is a
// language text key, its value "x,y,w,h,look": look "card" (small spaced capitals, right
// aligned, as a card's name), "title" (large and bold) or "subtitle" (dim, placed after the
// title before it, on up to two lines). A value with fewer than five parts is skipped.
class SkinCaptions : public QObject {
    Q_OBJECT
public:
    explicit SkinCaptions(CBaseDialog& dialog);

    // Sets every caption's text: `text` gives the language text of a key.
    void ApplyTexts(const TextLookup& text);
    // The label of a text key, for the window tests; null when the skin has none.
    QLabel* Caption(std::string_view key) const;

private:
    enum class Look { Card, Title, Subtitle };
    struct Entry {
        std::string key;
        Look look;
        QRect box;
        QLabel* label;
    };

    std::vector<Entry> entries_;
};

} // namespace vexlo::ui
