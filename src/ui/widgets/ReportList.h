// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QTableWidget>

namespace vexlo::ui {

// Report-style list: titled columns of fixed widths, one selected row at a time, no cell
// editing, and a check box in column 0 of every row. In single-check mode checking a row
// unchecks every other row. Grid lines, full-row selection and a clickable header are the
// owner's choice (the table's own settings).
class ReportList : public QTableWidget {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);
    void SetColumns(const QStringList& titles, const QList<int>& widths);
    // Sets the column titles (a language change). A column whose title needs more than its
    // width grows to it; the room comes from the last column, which keeps at least what its
    // own title needs.
    void SetColumnTitles(const QStringList& titles);
    void SetSingleCheck(bool on) { singleCheck_ = on; }
    // Appends a row; returns its index.
    int AddRow(const QStringList& cells, bool checked = false);
    // Sets the cells and the check box of an existing row without reporting a check change.
    void SetRow(int row, const QStringList& cells, bool checked);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The first checked row, -1 when none.
    int CheckedRow() const;
    // The selected row, -1 when none; SelectRow(-1) clears the selection.
    int SelectedRow() const;
    void SelectRow(int row);

signals:
    // The user (or SetChecked) changed a row's check box.
    void checkChanged(int row, bool checked);

private:
    bool singleCheck_ = false;
    bool updating_ = false;
    QList<int> widths_; // as SetColumns gave them
};

} // namespace vexlo::ui
