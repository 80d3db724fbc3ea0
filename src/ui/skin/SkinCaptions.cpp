// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/skin/SkinCaptions.h"

#include "settings/IniFile.h"
#include "ui/skin/CBaseDialog.h"
#include "ui/widgets/FittedText.h"

#include <QStringList>

#include <algorithm>

namespace vexlo::ui {

namespace {

constexpr const char* kCaptionsSection = "CAPTIONS";
// The gap between a title and the subtitle after it, in pixels.
constexpr int kSubtitleGap = 14;
constexpr int kCardLetterSpacing = 2;

// Sizes go in the labels' own style sheets, which win over the program's; the letter
// spacing, which style sheets lack, stays in the font.
constexpr const char* kCardStyle
    = "color: #4a5260; background: transparent; font-size: 10px; font-weight: bold;";
constexpr const char* kTitleStyle
    = "color: #e8ebf0; background: transparent; font-size: 20px; font-weight: bold;";
constexpr const char* kSubtitleStyle = "color: #7d8594; background: transparent; font-size: 12px;";

QFont CaptionFont(int pixelSize, bool bold, int letterSpacing = 0)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    if (letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

} // namespace

SkinCaptions::SkinCaptions(CBaseDialog& dialog)
    : QObject(&dialog)
{
    const settings::IniDocument doc = dialog.skinFile().Load();
    for (const std::string& key : doc.KeyNames(kCaptionsSection)) {
        const QStringList parts
            = QString::fromStdString(doc.Find(kCaptionsSection, key).value_or("")).split(',');
        if (parts.size() < 5)
            continue;
        const QString look = parts[4].trimmed().toLower();
        Entry entry { key, Look::Card,
            QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()), nullptr };
        auto* label = new FittedLabel(&dialog);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (look == "title") {
            entry.look = Look::Title;
            label->setFont(CaptionFont(20, true));
            label->setStyleSheet(kTitleStyle);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else if (look == "subtitle") {
            entry.look = Look::Subtitle;
            label->setFont(CaptionFont(12, false));
            label->setStyleSheet(kSubtitleStyle);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setWordWrap(true); // a long translation takes a second line beside the title
        } else {
            label->setFont(CaptionFont(10, true, kCardLetterSpacing));
            label->setStyleSheet(kCardStyle);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        label->setGeometry(entry.box);
        label->lower(); // under every control and panel of the dialog
        entry.label = label;
        entries_.push_back(std::move(entry));
    }
}

void SkinCaptions::ApplyTexts(const TextLookup& text)
{
    const QLabel* title = nullptr;
    for (Entry& entry : entries_) {
        entry.label->setText(text(entry.key));
        QRect box = entry.box;
        if (entry.look == Look::Title) {
            // As wide as its text, so that a subtitle can follow it.
            box.setWidth(std::min(box.width(), entry.label->sizeHint().width()));
            title = entry.label;
        } else if (entry.look == Look::Subtitle && title) {
            const int left = std::max(box.left(), title->geometry().right() + 1 + kSubtitleGap);
            box.setLeft(std::min(left, box.right()));
        }
        entry.label->setGeometry(box);
    }
}

QLabel* SkinCaptions::Caption(std::string_view key) const
{
    for (const Entry& entry : entries_)
        if (entry.key == key)
            return entry.label;
    return nullptr;
}

} // namespace vexlo::ui
