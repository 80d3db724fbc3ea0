// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/CompositeWidgets.h"

#include "ui/skin/CBaseDialog.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/StatePicture.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

#include <algorithm>

namespace vexlo::ui {

namespace {

// Turns the table of controls into live widgets on the dialog and gives access to them by id.
// Build first loads the pictures, then makes each widget, places it from the skin file and stores
// it in the map that Button, Control and SkinButton read. Until Build has run that map is empty,
// so lookups give null and SkinButton does nothing. User actions come back through two signals
// that carry the control id, so a listener needs no connection to a single widget.
constexpr const char* kButtonFace = "Arial Unicode MS";
constexpr int kButtonTextSize = 10;
constexpr const char* kLabelStyle = "color: rgb(228, 228, 228); background: transparent;";
// The check boxes sit on the page background; the lists scroll with dark bars.
constexpr const char* kDialogStyle = R"(
QCheckBox { background: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #4a5361; border-radius: 3px;
  background: #1f242d; }
QCheckBox::indicator:hover { border-color: #3da5ff; }
QCheckBox::indicator:checked { background: #3da5ff; border-color: #3da5ff; }
QCheckBox::indicator:focus { border-color: #ffffff; }
QCheckBox::indicator:disabled { border-color: #2c323c; background: #1a1d23; }
QLineEdit[capturing="true"] { border: 2px solid #3da5ff; background: #17324a; }
QScrollBar:vertical { background: #161a20; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #363d4a; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";

// Text colours of the editor's buttons: normal, hover, pressed, disabled, fifth (the page shown).
const std::array<QColor, 5>& ButtonTextColours()
{
    // The order matches the five looks returned by ImagesOf, so that text and picture change
    // together.
    static const std::array<QColor, 5> colours = { QColor(0xC9, 0xCE, 0xD8), QColor(0xFF, 0xFF, 0xFF),
        QColor(0xFF, 0xFF, 0xFF), QColor(0x5A, 0x60, 0x6B), QColor(0xFF, 0xFF, 0xFF) };
    return colours;
}

} // namespace

CompositeWidgets::CompositeWidgets(CBaseDialog& dialog)
    : QObject(&dialog)
    , dialog_(dialog)
{
}

const char* CompositeWidgets::DialogStyle()
{
    return kDialogStyle;
}

// Null for an unknown id and for a control that is not an image button, such as a label or a list.
CPngButton* CompositeWidgets::Button(int controlId) const
{
    return qobject_cast<CPngButton*>(controls_.value(controlId));
}

void CompositeWidgets::Build(const QString& programFolder)
{
    if (built_)
        return;
    const QDir skins(QDir(programFolder).filePath("Skins"));
    // The loop number is cast to a PictureSet, so kPictureSetCount must equal the number of
    // enumerators, and these must count up from 0. For s = 1 and look = 3, macro_disable.jpg lands
    // in pictures_[1][3].
    for (int s = 0; s < kPictureSetCount; ++s) {
        const auto files = PictureSetFiles(PictureSet(s));
        for (std::size_t look = 0; look < files.size(); ++look)
            pictures_[std::size_t(s)][look] = LoadStatePicture(skins.filePath(files[look]));
    }
    for (const CompositeControl& c : CompositeControls()) {
        QWidget* w = MakeControl(c);
        // The skin key as object name lets a widget be found with findChild or addressed in a
        // style sheet.
        w->setObjectName(c.skinKey);
        if (auto* button = qobject_cast<CPngButton*>(w))
            PlaceSkinButton(*button, dialog_.skinFile(), "BUTTONINFO", c.skinKey, ImagesOf(c.set));
        else
            PlaceSkinControl(*w, dialog_.skinFile(), "BUTTONINFO", c.skinKey);
        // The skin gives a drop-down list the height of its open list.
        if (qobject_cast<QComboBox*>(w))
            w->resize(w->width(), std::min(w->height(), w->sizeHint().height()));
        controls_.insert(c.controlId, w);
    }
    // Must follow the loop above: the pointers are used without a null test, which holds because
    // both ids have an ImageButton row in the table.
    for (int disabled : { composite::kTitle, composite::kPageMask }) {
        SetDecorative(*Button(disabled));
        Button(disabled)->setEnabled(false);
    }
    built_ = true;
}

StateImages CompositeWidgets::ImagesOf(PictureSet set) const
{
    const auto& p = pictures_[std::size_t(set)];
    // The fifth look (a page button of the page shown) is the pressed one; the page
    // backgrounds of the multimedia and function pages are never selected.
    return { p[0], p[1], p[2], p[3], p[2] };
}

// The table is searched because placing a button needs its skin key, which the map does not hold.
// The table's own picture set stays as it was, so going back to it takes another call with that
// set.
void CompositeWidgets::SkinButton(int controlId, PictureSet set)
{
    for (const CompositeControl& c : CompositeControls())
        if (c.controlId == controlId)
            if (CPngButton* button = Button(controlId))
                PlaceSkinButton(*button, dialog_.skinFile(), "BUTTONINFO", c.skinKey, ImagesOf(set));
}

// The dialog is the parent and so owns each widget. Position, size and object name are left to
// Build.
QWidget* CompositeWidgets::MakeControl(const CompositeControl& c)
{
    QWidget* parent = &dialog_;
    const int controlId = c.controlId;
    switch (c.kind) {
    case CompositeKind::ImageButton: {
        auto* button = new CPngButton(parent, controlId);
        // A button whose row has no caption key shows its picture alone. Only font, colours and
        // alignment are set here, not the caption.
        if (!c.textKey.empty())
            button->SetText(true, kButtonTextSize, kButtonFace, ButtonTextColours(), Qt::AlignCenter);
        connect(button, &QAbstractButton::clicked, this, [this, controlId] { emit clicked(controlId); });
        return button;
    }
    case CompositeKind::Label: {
        auto* label = new FittedLabel(parent);
        label->setStyleSheet(kLabelStyle);
        label->setWordWrap(true);
        return label;
    }
    case CompositeKind::KeyName: {
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }
    case CompositeKind::CheckBox: {
        auto* box = new FittedCheckBox(parent);
        // clicked, unlike toggled, is not emitted when code calls setChecked, so setting the box
        // from stored values reports nothing.
        connect(box, &QCheckBox::clicked, this, [this, controlId] { emit clicked(controlId); });
        return box;
    }
    case CompositeKind::List:
    case CompositeKind::MacroList: {
        auto* list = new QComboBox(parent);
        list->setEditable(c.kind == CompositeKind::MacroList);
        // activated reports the user's choice only, so filling the list or calling setCurrentIndex
        // emits no listChosen.
        connect(list, &QComboBox::activated, this,
            [this, controlId](int index) { emit listChosen(controlId, index); });
        return list;
    }
    case CompositeKind::ActionList:
        return new QTreeWidget(parent);
    case CompositeKind::NumberEdit: {
        auto* edit = new QLineEdit(parent);
        // The pattern also matches empty text, so the field can be cleared; whoever reads it must
        // expect that.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    }
    // Reached only by a kind outside the enumerators; a plain widget keeps Build from using a null
    // pointer.
    return new QWidget(parent);
}

} // namespace vexlo::ui
