#pragma once

#include <QMap>
#include <QTableWidget>

namespace tessaly::db {
class Recordset;
}

namespace tessaly::resultentry {

// A grid of text cells addressed by row and column, with fixed rows at the
// top and fixed columns at the left that are ordinary cells (row 0 holds the
// header texts). The user never edits a cell in place; the current cell never
// lies in the fixed area. Widths are kept in twips, and a width of 0 hides a
// column while keeping its cells; a width survives changes of the column count.
class EntryGrid : public QTableWidget
{
    Q_OBJECT

public:
    EntryGrid(int rows, int cols, int fixedRows, int fixedCols, QWidget *parent = nullptr);

    int rows() const { return rowCount(); }
    void setRows(int rows);
    int cols() const { return columnCount(); }
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    void clearCells();

    // The current cell.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // Keeps the grid's selection within `row`.
    void setRowSel(int row);

    void setColWidthTwips(int col, int twips);
    int colWidthTwips(int col) const; // -1 when never set
    void setRowHeightMinTwips(int twips);

    // The current cell's rectangle in the coordinates of `container`.
    QRect currentCellRect(const QWidget *container) const;

    // Replaces the content: row 0 the column names, the rows below it.
    void bindRecordset(const db::Recordset &rows);

Q_SIGNALS:
    void clicked();
    void enterCell();
    void gotFocus();
    // Key code and shift state (Shift 1, Ctrl 2, Alt 4) before the grid handles the key.
    void keyDown(int keyCode, int shift);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void styleCell(int row, int col);
    void applyWidth(int col);
    void onCurrentCellChanged(int row, int col, int previousRow, int previousCol);

    int m_fixedRows;
    int m_fixedCols;
    int m_rowHeightMin = 0;
    QMap<int, int> m_widthTwips;
};

} // namespace tessaly::resultentry
