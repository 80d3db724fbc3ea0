#include "ui/widgets/ReportList.h"

#include <QHeaderView>

namespace vexlo::ui {

ReportList::ReportList(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (updating_ || column != 0)
            return;
        const int row = indexOfTopLevelItem(item);
        const bool checked = item->checkState(0) == Qt::Checked;
        if (checked && singleCheck_) {
            updating_ = true;
            for (int i = 0; i < topLevelItemCount(); ++i)
                if (i != row)
                    topLevelItem(i)->setCheckState(0, Qt::Unchecked);
            updating_ = false;
        }
        emit checkChanged(row, checked);
    });
}

void ReportList::SetColumns(const QStringList& titles, const QList<int>& widths)
{
    setColumnCount(int(titles.size()));
    setHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i)
        setColumnWidth(i, widths[i]);
}

int ReportList::AddRow(const QStringList& cells, bool checked)
{
    auto* item = new QTreeWidgetItem(cells);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    updating_ = true;
    item->setCheckState(0, Qt::Unchecked);
    addTopLevelItem(item);
    updating_ = false;
    const int row = indexOfTopLevelItem(item);
    if (checked)
        SetChecked(row, true);
    return row;
}

bool ReportList::IsChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void ReportList::SetChecked(int row, bool checked)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

int ReportList::CheckedRow() const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (IsChecked(i))
            return i;
    return -1;
}

} // namespace vexlo::ui
