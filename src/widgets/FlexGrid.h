#pragma once

#include <QMap>
#include <QPersistentModelIndex>
#include <QTableWidget>

namespace tessaly::db {
class Recordset;
}

namespace tessaly::widgets {

// A grid of text cells addressed by row and column number, the way the
// windows' code addresses it: the first fixedRows() rows (header) and
// fixedCols() columns (markers) are fixed cells inside the grid, drawn in the
// button face colour, never selected and never current. No cell is edited in
// place; windows lay their own editor over the current cell (cellRect*).
// Use this class's members, not QTableWidget's row/item calls, so that the
// fixed cells keep their look and the current cell its notifications.
//
// Errors: a row or column outside the grid throws automation error 381
// ("Subscript out of range"); a negative count, or fixed rows or columns
// beyond the count, throws 380 ("Invalid property value"). Fewer rows (or
// columns) than fixed ones lowers the fixed count with them. Shrinking the
// grid keeps the current cell inside it without notifying enterCell().
class FlexGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit FlexGrid(QWidget *parent = nullptr);

    int rows() const { return rowCount(); }
    void setRows(int rows);
    int cols() const { return columnCount(); }
    void setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int fixedRows);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int fixedCols);
    bool isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);

    // The current cell. Setting it emits enterCell() when it changes, as a
    // move by the user does. A fixed cell cannot be made current.
    int row() const { return m_row; }
    void setRow(int row);
    int col() const { return m_col; }
    void setCol(int col);
    void setCurrent(int row, int col);

    // End row of the selection, which runs from the current row in the
    // current column; a move of the current cell resets it to the current row.
    int rowSel() const { return m_rowSel; }
    void setRowSel(int row);

    // Widths in twips; 0 hides the column and keeps its cells. A width set
    // for a column the grid does not have yet is remembered and applied when
    // the column appears (after setCols or a bind); a negative width goes back
    // to the default width.
    int colWidthTwips(int col) const;
    void setColWidthTwips(int col, int twips);
    int rowHeightMinTwips() const { return m_rowHeightMinTwips; }
    void setRowHeightMinTwips(int twips);

    // The current cell's rectangle relative to the grid's own top-left
    // corner (frame included), in twips and in pixels, and in pixels in the
    // coordinates of the grid's parent, where a floating editor lies.
    int cellLeft() const;
    int cellTop() const;
    int cellWidth() const;
    int cellHeight() const;
    QRect cellRect() const;
    QRect cellRectInParent() const;

    // Empties the text of every cell, fixed ones included; counts stay.
    void clear();

    // Replaces the content with the rows of a query: row 0 the column names,
    // the rows from row 1 in the order given, columns from column 0; Null
    // shows as an empty text. The grid keeps its own copy of the texts, and
    // remembered widths apply to the new columns. The current cell goes back
    // to the first cell that is not fixed.
    void bindRecordset(const db::Recordset &recordset);

Q_SIGNALS:
    // A mouse click on a cell. A click on a cell that is not fixed makes it
    // current first; then clicked() is emitted, then enterCell() if the
    // current cell changed. A click on a fixed cell of a data row (or data
    // column) moves the current cell to that row (or column).
    void clicked(int row, int col);
    void enterCell();
    // The focus moved into the grid (Tab, click, setFocus); not emitted when
    // the focus only comes back with the window's activation.
    void gotFocus();
    // Every key press the grid receives, before the grid acts on it, with the
    // key code and shift state of KeyCodes.
    void keyDown(int keyCode, int shiftState);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyboardSearch(const QString &search) override;

private:
    void checkRow(int row, const char *member) const;
    void checkCol(int col, const char *member) const;
    QTableWidgetItem *cellItem(int row, int col);
    void createItems(int rowFrom, int rowTo, int colFrom, int colTo);
    void styleItem(QTableWidgetItem *item, bool fixed) const;
    void restyleAll();
    void applyWidth(int col);
    void applyRowHeightMin(int rowFrom);
    void moveCurrent(int row, int col, bool notify);
    void clampCurrent();
    void syncView();
    void handleClick(int row, int col);
    int firstVisibleRow() const;
    int firstVisibleCol() const;

    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_row = 1;
    int m_col = 1;
    int m_rowSel = 1;
    int m_rowHeightMinTwips = 0;
    int m_defaultRowHeight = 0;
    bool m_syncing = false;
    QMap<int, int> m_widthTwips;
    QPersistentModelIndex m_pressIndex;
};

} // namespace tessaly::widgets
