#pragma once

#include "tessaly_widgets_export.h"

#include <QMap>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace tessaly::widgets {

class FlexGridModel;
class FlexGridView;

// A grid of text cells addressed by row and column number, the way the
// windows' code addresses it: the first fixedRows() rows (header) and
// fixedCols() columns (markers) are fixed cells inside the grid, drawn in the
// button face colour, never selected and never current. No cell is edited in
// place; windows lay their own editor over the current cell (cellRect*).
// The cells live in a FlexGridModel drawn by a table view that fills the
// grid; the grid itself takes the focus and the keys. Callers reach the
// cells only through these members.
//
// Errors: a row or column outside the grid throws automation error 381
// ("Subscript out of range"); a negative count, or fixed rows or columns
// beyond the count, throws 380 ("Invalid property value"). Fewer rows (or
// columns) than fixed ones lowers the fixed count with them. Shrinking the
// grid keeps the current cell inside it without notifying enterCell().
class TESSALY_WIDGETS_EXPORT FlexGrid : public QWidget
{
    Q_OBJECT

public:
    explicit FlexGrid(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    int fixedRows() const;
    void setFixedRows(int fixedRows);
    int fixedCols() const;
    void setFixedCols(int fixedCols);
    bool isFixedCell(int row, int col) const;

    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);

    // The current cell. Setting it emits enterCell() when it changes, as a
    // move by the user does. A fixed cell cannot be made current.
    int row() const { return m_row; }
    void setRow(int row);
    int col() const { return m_col; }
    void setCol(int col);
    void setCurrent(int row, int col);
    // Shows no current cell until the next move (a key, a click, setCurrent
    // or a change of the counts), which then notifies enterCell() even onto
    // the cell row() and col() still name: a list whose rows are no
    // suggestion opens with none chosen.
    void hideCurrent();
    bool isCurrentShown() const { return !m_currentHidden; }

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
    // Whether the column is hidden, that is, laid out 0 wide.
    bool isColumnHidden(int col) const;
    // ColPosition: where a column is shown, counted from the left, all
    // columns included. Columns keep their numbers wherever they are shown;
    // moving one shifts those between its old and new place.
    int colPosition(int col) const;
    void setColPosition(int col, int position);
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
    // Any cell's rectangle, in pixels relative to the grid's top-left
    // corner; empty for a cell outside the grid.
    QRect cellRect(int row, int col) const;

    // A data row's flag: letters drawn on a badge of `colour` at the right
    // end of the flag column's cell, the row's other cells tinted with the
    // colour. Empty letters take the flag away; rows dropped by setRows lose
    // theirs, new rows have none. The texts of the cells are not touched.
    // An explanation of the flag, when given, is the tool tip of the row's cells.
    void setRowFlag(int row, const QString &letters, const QColor &colour, const QString &explanation = {});
    QString rowFlag(int row) const;
    QString rowFlagExplanation(int row) const;
    QColor rowFlagColour(int row) const;
    // The column whose cells carry the badge; none (-1) at first.
    int flagColumn() const;
    void setFlagColumn(int col);

    // Empties the text of every cell, fixed ones included; counts stay.
    void clear();

    // Replaces the content with a table of texts: as many rows as the table
    // has, as many columns as its first row (the header) has; row r of the
    // table fills row r from column 0, cut to the columns, and cells a short
    // row leaves are empty. Remembered widths apply to the new columns. The
    // current cell goes back to the first cell that is not fixed, without
    // notifying enterCell().
    void setTable(const QList<QStringList> &table);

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
    // The user changed a column's width by dragging the edge of its header
    // cell; colWidthTwips then reads the new width.
    void columnResized(int col);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void checkRow(int row, const char *member) const;
    void checkCol(int col, const char *member) const;
    void applyFixedBrushes();
    void applyWidth(int col);
    void applyRowHeightMin(int rowFrom);
    void moveCurrent(int row, int col, bool notify);
    void clampCurrent();
    void syncView();
    void onCurrentCellMoved(int row, int col);
    void handleClick(int row, int col);
    void onColumnResizedByUser(int col, int pixels);

    FlexGridModel *m_model;
    FlexGridView *m_view;
    int m_row = 1;
    int m_col = 1;
    int m_rowSel = 1;
    int m_rowHeightMinTwips = 0;
    int m_defaultRowHeight = 0;
    bool m_syncing = false;
    bool m_currentHidden = false;
    QMap<int, int> m_widthTwips;
};

} // namespace tessaly::widgets
