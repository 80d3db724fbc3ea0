#include "ui/widgets/ReportList.h"

#include <QHeaderView>

namespace vexlo::ui {

namespace {

constexpr int kRowHeight = 24;

} // namespace

ReportList::ReportList(QWidget* parent)
    : QTableWidget(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (updating_ || item->column() != 0)
            return;
        const int row = item->row();
        const bool checked = item->checkState() == Qt::Checked;
        if (checked && singleCheck_) {
            updating_ = true;
            for (int i = 0; i < rowCount(); ++i)
                if (i != row && this->item(i, 0))
                    this->item(i, 0)->setCheckState(Qt::Unchecked);
            updating_ = false;
        }
        emit checkChanged(row, checked);
    });
}

void ReportList::SetColumns(const QStringList& titles, const QList<int>& widths)
{
    setColumnCount(int(titles.size()));
    setHorizontalHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i) {
        horizontalHeader()->setSectionResizeMode(i, QHeaderView::Fixed);
        setColumnWidth(i, widths[i]);
    }
}

int ReportList::AddRow(const QStringList& cells, bool checked)
{
    const int row = rowCount();
    insertRow(row);
    SetRow(row, cells, false);
    if (checked)
        SetChecked(row, true);
    return row;
}

void ReportList::SetRow(int row, const QStringList& cells, bool checked)
{
    updating_ = true;
    for (int column = 0; column < columnCount(); ++column) {
        QTableWidgetItem* cell = item(row, column);
        if (!cell) {
            cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable
                | (column == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
            setItem(row, column, cell);
        }
        cell->setText(cells.value(column));
        if (column == 0)
            cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    updating_ = false;
}

bool ReportList::IsChecked(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return cell && cell->checkState() == Qt::Checked;
}

void ReportList::SetChecked(int row, bool checked)
{
    if (QTableWidgetItem* cell = item(row, 0))
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int ReportList::CheckedRow() const
{
    for (int i = 0; i < rowCount(); ++i)
        if (IsChecked(i))
            return i;
    return -1;
}

int ReportList::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void ReportList::SelectRow(int row)
{
    if (row < 0 || row >= rowCount())
        clearSelection();
    else
        selectRow(row);
}

} // namespace vexlo::ui
