// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace vexlo::ui {

// The in-place editors of the macro page's action list: the key column opens a drop-down of
// the 106 assignable keys, the action column one of press and release, the pause column a
// digits-only field. A choice is handed on after the editor has closed (queued), so the list
// may be rebuilt by it. Rows carry their key's list position and their action in Qt::UserRole
// of those columns. The window's thread only.
class ActionCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kKeyColumn = 0;
    static constexpr int kActionColumn = 1;
    static constexpr int kPauseColumn = 2;

    struct Hooks {
        std::function<void()> pauseEditStarts; // a pause field is about to open
        std::function<void(int row, int position)> keyChosen;
        std::function<void(int row, int action)> actionChosen;
        std::function<void(int row, const QString& digits)> pauseEdited;
    };

    ActionCellDelegate(Hooks hooks, QObject* parent);

    // The entries of the key and action drop-downs, in the language shown.
    void SetChoices(QStringList keyNames, QStringList actionMarks);

    QWidget* createEditor(
        QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Hooks hooks_;
    QStringList keyNames_;
    QStringList actionMarks_;
};

} // namespace vexlo::ui
