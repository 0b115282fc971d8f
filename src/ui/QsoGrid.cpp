// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QsoGrid.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <cstdio>

#include "logdata/LogFile.h"
#include "ui/Sjis.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Presents the work log as a table without keeping a copy of it. Views ask data and headerData;
// cell texts and column titles come from CellText, which reads the record from Log at each request
// and formats one column. The row count is set by SetGridRowCount and is independent of the log's
// own count, so rows past the last QSO have only a number. After the log changes, Refresh makes
// views ask again, while a new row count resets the model. TQsoGridPainter draws what data
// returns.
const char* const ColumnTitles[TQsoGridModel::ColumnCount] = {
    "No", "Date", "UTC", "Band", "Call", "Sent", "Rcvd", "Multi", "Point"};

// A format with two places simply leaves c unused; printf ignores surplus arguments.
QString Formatted(const char* format, unsigned a, unsigned b, unsigned c = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, a, b, c);
    return QString::fromLatin1(text);
}

} // namespace

TQsoGridModel::TQsoGridModel(CLogFile& log, QObject* parent)
    : QAbstractTableModel(parent), Log(log) {}

// A valid parent means a cell, and cells have no children, so the count is 0 there; columnCount
// does the same.
int TQsoGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows;
}

int TQsoGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Takes grid coordinates, where row 0 is the title and row 1 is record 0. The row number is
// answered before the log is touched, so it also appears when the log is closed or shorter than
// the grid. Any other column reads the whole record for its one text, so filling a full row calls
// ReadRecord eight times.
QString TQsoGridModel::CellText(int column, int row) const {
    if (column < 0 || column >= ColumnCount || row < 0)
        return QString();
    if (row == 0)
        return QString::fromLatin1(ColumnTitles[column]);
    if (column == 0)
        return QString::number(unsigned(row));

    const int32_t i = row - 1;
    if (!Log.IsOpen() || i >= Log.GetCount())
        return QString();
    QSOREC record;
    Log.ReadRecord(i, record);
    switch (column) {
    case 1:
        return Formatted("%02u/%02u/%02u", record.year(), record.date() / 100u,
                         record.date() % 100u);
    case 2:
        // The time counts 30 units to the minute: 43170 / 30 = 1439 minutes, which gives 23 and
        // 59, shown as "2359".
        return Formatted("%02u%02u", (record.time() / 30u) / 60u, (record.time() / 30u) % 60u);
    case 3:
        return FromSjis(BandName(record.band()));
    case 4:
        return FromSjis(record.call());
    case 5:
        return FromSjis(record.sent());
    case 6:
        return FromSjis(record.rcvd());
    case 7:
        return FromSjis(record.OPT1());
    case 8:
        return FromSjis(record.points());
    default:
        return QString();
    }
}

QVariant TQsoGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    // Shifts from model rows to grid rows, since CellText counts the title as row 0.
    return CellText(index.column(), index.row() + 1);
}

QVariant TQsoGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= ColumnCount)
            return QVariant();
        return CellText(section, 0);
    }
    // Numbers start at 1, as in column 0 of the same row.
    if (section < 0 || section >= Rows)
        return QVariant();
    return QString::number(section + 1);
}

// Without ItemIsEditable a view opens no editor on a cell.
Qt::ItemFlags TQsoGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Takes off the title row: 10 gives the 9 rows the model starts with, and 1 or less gives none.
// Rows may change only between the begin and end calls, which make views drop their selection and
// cached layout.
void TQsoGridModel::SetGridRowCount(int32_t rows) {
    beginResetModel();
    Rows = rows > 1 ? int(rows - 1) : 0;
    endResetModel();
}

// Unlike a reset, dataChanged leaves selection and scroll position alone. With no rows there is no
// last cell to name, so nothing is emitted.
void TQsoGridModel::Refresh() {
    if (Rows > 0)
        emit dataChanged(index(0, 0), index(Rows - 1, ColumnCount - 1), {Qt::DisplayRole});
}

void TQsoGridPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QPalette& palette = option.palette;
    QBrush brush = palette.base();
    QColor pen = palette.color(QPalette::Text);
    // Tested before the selection, so the number column keeps its button colours in a selected
    // row.
    if (index.column() == 0) {
        brush = palette.button();
        pen = palette.color(QPalette::ButtonText);
    } else if (option.state & QStyle::State_Selected) {
        brush = palette.highlight();
        pen = palette.color(QPalette::HighlightedText);
    }
    // The painter is shared with the other cells, so the clip, font and pen set here must be
    // undone by restore. The base class is not called, so no focus frame or style decoration is
    // drawn.
    painter->save();
    painter->fillRect(option.rect, brush);
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(pen);
    const QRect text = option.rect.adjusted(4, 2, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
