#pragma once
#include <QTreeWidget>

namespace vexlo::ui {

// Report-style list with column titles and a check box per row. In single-check mode
// checking a row unchecks every other row.
class ReportList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);
    void SetColumns(const QStringList& titles, const QList<int>& widths);
    void SetSingleCheck(bool on) { singleCheck_ = on; }
    // Appends a row; returns its index.
    int AddRow(const QStringList& cells, bool checked = false);
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The first checked row, -1 when none.
    int CheckedRow() const;

signals:
    void checkChanged(int row, bool checked);

private:
    bool singleCheck_ = false;
    bool updating_ = false;
};

} // namespace vexlo::ui
