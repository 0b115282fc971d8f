// SPDX-License-Identifier: GPL-3.0-or-later
// The QSO grid of the main window: a table model over the work log that reads
// a record only when one of its cells is asked for (nothing is copied into the
// grid), and the cell painter that draws the grid's plain look.
//
// Model row i is grid row i + 1 and shows work-log record i; the grid's title
// row is the horizontal header. Column 0 numbers every row, also the rows
// below the last QSO, which show nothing else.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <cstdint>

class CLogFile;

class TQsoGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int ColumnCount = 9;

    // log: the work log, read on demand; it must outlive the model.
    explicit TQsoGridModel(CLogFile& log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid's row count, title row included (at least 1).
    void SetGridRowCount(int32_t rows);
    int32_t GridRowCount() const { return Rows + 1; }
    // The work log changed under the grid: every visible cell is read again.
    void Refresh();

    // The text of grid cell (column, row); row 0 is the title row.
    QString CellText(int column, int row) const;

  private:
    CLogFile& Log;
    int Rows = 9; // QSO rows (grid rows below the title row)
};

// Draws a cell as the grid always has: the cell filled with the background it
// would have (the fixed column like the title row, a selected row in the
// selection colour), the text clipped to the cell, 4 pixels in from its left
// edge and 2 below its top edge.
class TQsoGridPainter : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
