// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/ActionCellDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace vexlo::ui {

namespace {

// Enough digits for any pause above the limit; longer input adds nothing.
constexpr int kPauseDigits = 9;

} // namespace

ActionCellDelegate::ActionCellDelegate(Hooks hooks, QObject* parent)
    : QStyledItemDelegate(parent)
    , hooks_(std::move(hooks))
{
}

// The strings are copied into each drop-down when it is created, so an editor already open keeps
// its old entries. The positions in both lists are what setEditorData and setModelData compare
// with Qt::UserRole.
void ActionCellDelegate::SetChoices(QStringList keyNames, QStringList actionMarks)
{
    keyNames_ = std::move(keyNames);
    actionMarks_ = std::move(actionMarks);
}

QWidget* ActionCellDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.column() == kPauseColumn) {
        // Each hook may be left empty; calling an empty std::function would throw, hence the tests
        // here and in setModelData.
        if (hooks_.pauseEditStarts)
            hooks_.pauseEditStarts();
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(kPauseDigits);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        return edit;
    }
    auto* list = new QComboBox(parent);
    // createEditor is const, but the two signals it has to emit are not.
    list->addItems(index.column() == kKeyColumn ? keyNames_ : actionMarks_);
    // A choice ends the edit at once, as a drop-down in a list cell does.
    auto* self = const_cast<ActionCellDelegate*>(this);
    // activated comes from the user's choice only, so setCurrentIndex in setEditorData does not
    // close the editor. It also comes when the current entry is picked again. commitData goes
    // first, because the view must read the list through setModelData before closing it.
    connect(list, &QComboBox::activated, self, [self, list] {
        emit self->commitData(list);
        emit self->closeEditor(list);
    });
    return list;
}

void ActionCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(index.data().toString());
        edit->selectAll();
    } else if (auto* list = qobject_cast<QComboBox*>(editor)) {
        // A cell without Qt::UserRole data yields 0, which selects the first entry.
        list->setCurrentIndex(index.data(Qt::UserRole).toInt());
    }
}

void ActionCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The row number is kept instead of the index, and the text or choice is copied too, because
    // the queued call runs when the editor may be gone.
    const int row = index.row();
    // The session rebuilds the rows from the edit; that must wait until the editor is gone.
    auto later = [this](auto call) { QTimer::singleShot(0, const_cast<ActionCellDelegate*>(this), call); };
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (hooks_.pauseEdited)
            later([this, row, digits = edit->text()] { hooks_.pauseEdited(row, digits); });
        return;
    }
    auto* list = qobject_cast<QComboBox*>(editor);
    // With 5 in Qt::UserRole, choosing entry 5 again reports nothing, while entry 7 in the key
    // column leads to keyChosen(row, 7). The pause field above has no such test and reports
    // unchanged or empty text as well.
    if (!list || list->currentIndex() < 0 || list->currentIndex() == index.data(Qt::UserRole).toInt())
        return;
    const int chosen = list->currentIndex();
    if (index.column() == kKeyColumn && hooks_.keyChosen)
        later([this, row, chosen] { hooks_.keyChosen(row, chosen); });
    else if (index.column() == kActionColumn && hooks_.actionChosen)
        later([this, row, chosen] { hooks_.actionChosen(row, chosen); });
}

} // namespace vexlo::ui
