#include "FlexGridView.h"

#include "FlexGridDelegate.h"
#include "FlexGridModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace tessaly::widgets {

namespace {
constexpr int HandleReach = 3;     // pixels either side of a column's edge
constexpr int NarrowestColumn = 8; // pixels a drag leaves a column
} // namespace

FlexGridView::FlexGridView(FlexGridModel *model, QWidget *parent)
    : QTableView(parent), m_model(model)
{
    setModel(model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next control, as in the windows' tab order.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new FlexGridDelegate(this, parent));
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // The pointer shows where a header edge can be dragged.
    viewport()->setMouseTracking(true);
}

void FlexGridView::handleKey(QKeyEvent *event)
{
    QTableView::keyPressEvent(event);
}

int FlexGridView::firstVisibleRow() const
{
    for (int r = m_model->fixedRows(); r < m_model->rows(); ++r)
        if (!isRowHidden(r))
            return r;
    return -1;
}

int FlexGridView::firstVisibleCol() const
{
    for (int c = m_model->fixedCols(); c < m_model->cols(); ++c)
        if (!isColumnHidden(c))
            return c;
    return -1;
}

// Arrow, page and home/end moves stop at the first cell that is not fixed.
QModelIndex FlexGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (!next.isValid())
        return currentIndex();
    const int r = next.row() < m_model->fixedRows() ? firstVisibleRow() : next.row();
    const int c = next.column() < m_model->fixedCols() ? firstVisibleCol() : next.column();
    if (r < 0 || c < 0)
        return currentIndex();
    return m_model->index(r, c);
}

void FlexGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        Q_EMIT currentCellMoved(current.row(), current.column());
}

void FlexGridView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // A grid filled before it was first shown scrolled its current cell into
    // a viewport that had no size yet; it starts at its top-left corner.
    if (!event->spontaneous()) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
}

int FlexGridView::resizeHandleAt(const QPoint &pos) const
{
    const int row = rowAt(pos.y());
    if (row < 0 || row >= m_model->fixedRows())
        return -1;
    int found = -1;
    for (int c = 0; c < m_model->cols(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int right = columnViewportPosition(c) + columnWidth(c);
        if (std::abs(pos.x() - right) <= HandleReach)
            found = c; // the last one wins: a column laid out 0 wide stays shut
    }
    return found;
}

void FlexGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_pressIndex = QModelIndex();
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (const int col = resizeHandleAt(pos); col >= 0) {
        m_resizing = col;
        m_resizeFromX = pos.x();
        m_resizeFromWidth = columnWidth(col);
        return;
    }
    m_pressIndex = indexAt(pos);
}

void FlexGridView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (m_resizing >= 0) {
        const int width = std::max(NarrowestColumn, m_resizeFromWidth + pos.x() - m_resizeFromX);
        setColumnWidth(m_resizing, width);
        Q_EMIT columnResizedByUser(m_resizing, width);
        return;
    }
    if (resizeHandleAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

void FlexGridView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_resizing >= 0) {
        m_resizing = -1;
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressIndex;
    m_pressIndex = QModelIndex();
    if (click)
        Q_EMIT cellClicked(index.row(), index.column());
}

void FlexGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void FlexGridView::keyboardSearch(const QString &)
{
    // Typing letters does not jump to a matching cell.
}

bool FlexGridView::textFits(const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return true;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const QString letters = index.data(FlexGridModel::FlagLettersRole).toString();
    int room = option.rect.width();
    if (!letters.isEmpty())
        room = FlexGridDelegate::badgeRect(option, letters).left() - 2 - option.rect.left();
    // The item's text margin on either side, as the style draws it.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return option.fontMetrics.horizontalAdvance(text) + 2 * margin <= room;
}

bool FlexGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && !textFits(index)) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                               visualRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace tessaly::widgets
