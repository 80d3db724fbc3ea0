// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/ReportList.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <algorithm>

namespace vexlo::ui {

namespace {

constexpr int kRowHeight = 24;

// Draws the check boxes itself, in the list's text and highlight colours, so that they
// show on any background the style sheet gives the list; the style still places them and
// takes the clicks.
class CheckBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasCheckIndicator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        const QRect box = style ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget)
                                : QRect(opt.rect.topLeft(), QSize(13, 13));
        const bool checked = opt.checkState == Qt::Checked;
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRectF r = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor frame = opt.palette.color(QPalette::Text);
        frame.setAlphaF(checked ? 1.0 : 0.55);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(checked ? opt.palette.color(QPalette::Highlight).lighter(160) : frame, 1));
        painter->setBrush(checked ? opt.palette.color(QPalette::Highlight) : Qt::transparent);
        painter->drawRoundedRect(r, 2.5, 2.5);
        if (checked) {
            QPainterPath tick;
            tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
            tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.74);
            tick.lineTo(r.left() + r.width() * 0.80, r.top() + r.height() * 0.28);
            painter->setPen(QPen(opt.palette.color(QPalette::HighlightedText), 1.6, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        }
        painter->restore();
    }
};

// A cell that shows only its check box reads out as its column's title ("Active").
class ReportCell : public QTableWidgetItem {
public:
    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleTextRole && text().isEmpty() && tableWidget())
            if (const QTableWidgetItem* title = tableWidget()->horizontalHeaderItem(column()))
                return title->text();
        return QTableWidgetItem::data(role);
    }
};

} // namespace

ReportList::ReportList(QWidget* parent)
    : QTableWidget(parent)
{
    // Tab goes on to the next control; the arrow keys walk the rows.
    setTabKeyNavigation(false);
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
    setItemDelegate(new CheckBoxDelegate(this));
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
    widths_ = widths;
    for (int i = 0; i < widths.size(); ++i) {
        horizontalHeader()->setSectionResizeMode(i, QHeaderView::Fixed);
        setColumnWidth(i, widths[i]);
    }
    SetColumnTitles(titles);
}

void ReportList::SetColumnTitles(const QStringList& titles)
{
    setHorizontalHeaderLabels(titles);
    const int last = int(widths_.size()) - 1;
    if (last < 0)
        return;
    int taken = 0;
    for (int i = 0; i < last; ++i) {
        const int width = std::max(widths_[i], horizontalHeader()->sectionSizeHint(i));
        setColumnWidth(i, width);
        taken += width - widths_[i];
    }
    setColumnWidth(last, std::max(widths_[last] - taken, horizontalHeader()->sectionSizeHint(last)));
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
            cell = new ReportCell;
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
