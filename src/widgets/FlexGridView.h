#pragma once

#include "tessaly_widgets_export.h"

#include <QPersistentModelIndex>
#include <QTableView>

namespace tessaly::widgets {

class FlexGridModel;

// The table view inside a FlexGrid, which only the grid holds: it draws the
// cells of its FlexGridModel, keeps the keyboard's moves off the fixed cells,
// handles the mouse itself (one click picks one cell: no drag selection, no
// editing; a header cell's right edge dragged widens or narrows its column)
// and reports what happened to the grid through its signals. A cell whose
// text is cut short shows it whole in its tool tip. The
// grid keeps the focus itself, so that windows and their tab order see the
// grid as one control; it hands its key presses to handleKey().
class TESSALY_WIDGETS_EXPORT FlexGridView : public QTableView
{
    Q_OBJECT

public:
    FlexGridView(FlexGridModel *model, QWidget *parent);

    // The view's own handling of a key press: moves of the current cell;
    // a key it has no use for is left ignored.
    void handleKey(QKeyEvent *event);

Q_SIGNALS:
    // A press and release of the left button on the same cell.
    void cellClicked(int row, int col);
    // The view's current cell moved, by key or by Qt's own bookkeeping.
    void currentCellMoved(int row, int col);
    // The user dragged the right edge of a column's header cell.
    void columnResizedByUser(int col, int pixels);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyboardSearch(const QString &search) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The column whose right edge lies under `pos` in a fixed (header) row,
    // or -1: dragging it there changes the column's width.
    int resizeHandleAt(const QPoint &pos) const;
    // Whether the cell's text is drawn whole in its cell.
    bool textFits(const QModelIndex &index) const;

    int m_resizing = -1;
    int m_resizeFromX = 0;
    int m_resizeFromWidth = 0;
    int firstVisibleRow() const;
    int firstVisibleCol() const;

    FlexGridModel *m_model;
    QPersistentModelIndex m_pressIndex;
};

} // namespace tessaly::widgets
