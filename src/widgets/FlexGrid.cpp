#include "FlexGrid.h"

#include <QScrollBar>
#include <QShowEvent>

#include "KeyCodes.h"
#include "Twips.h"

#include "automation/AutomationError.h"
#include "database/Recordset.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include <algorithm>

namespace tessaly::widgets {

namespace {

constexpr int SubscriptOutOfRange = 381;
constexpr int InvalidPropertyValue = 380;
const QString Source = QStringLiteral("Tessaly.FlexGrid");

// Column width of a column no width was set for, as the grid lays it out.
constexpr int DefaultColWidthTwips = 960;

[[noreturn]] void throwInvalidValue(const char *member, int value)
{
    throw automation::AutomationError(
        InvalidPropertyValue,
        QStringLiteral("Invalid property value: %1 cannot be %2").arg(QLatin1String(member)).arg(value), Source);
}

} // namespace

FlexGrid::FlexGrid(QWidget *parent)
    : QTableWidget(2, 2, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab leaves the grid for the next control, as in the windows' tab order.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);

    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(Twips::toPixelsX(DefaultColWidthTwips, this));
    verticalHeader()->setMinimumSectionSize(1);
    m_defaultRowHeight = fontMetrics().height() + 4;
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);

    createItems(0, rows(), 0, cols());
    syncView();
}

void FlexGrid::checkRow(int row, const char *member) const
{
    if (row < 0 || row >= rows())
        throw automation::AutomationError(SubscriptOutOfRange,
                                          QStringLiteral("Subscript out of range: %1 row %2 of a grid with %3 rows")
                                              .arg(QLatin1String(member))
                                              .arg(row)
                                              .arg(rows()),
                                          Source);
}

void FlexGrid::checkCol(int col, const char *member) const
{
    if (col < 0 || col >= cols())
        throw automation::AutomationError(SubscriptOutOfRange,
                                          QStringLiteral("Subscript out of range: %1 column %2 of a grid with %3 columns")
                                              .arg(QLatin1String(member))
                                              .arg(col)
                                              .arg(cols()),
                                          Source);
}

void FlexGrid::styleItem(QTableWidgetItem *item, bool fixed) const
{
    if (fixed) {
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        item->setForeground(palette().buttonText());
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setBackground(QBrush());
        item->setForeground(QBrush());
    }
}

// Every cell holds an item, so that its flags (never editable, fixed cells
// never selectable) hold for cells that were never written.
void FlexGrid::createItems(int rowFrom, int rowTo, int colFrom, int colTo)
{
    for (int r = rowFrom; r < rowTo; ++r)
        for (int c = colFrom; c < colTo; ++c)
            if (!item(r, c)) {
                auto *cell = new QTableWidgetItem;
                styleItem(cell, isFixedCell(r, c));
                setItem(r, c, cell);
            }
}

void FlexGrid::restyleAll()
{
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c)
            styleItem(cellItem(r, c), isFixedCell(r, c));
}

void FlexGrid::setRows(int count)
{
    if (count < 0)
        throwInvalidValue("Rows", count);
    const int old = rows();
    {
        // Qt moves its own current index when rows go; that is no user move.
        QScopedValueRollback guard(m_syncing, true);
        setRowCount(count);
    }
    m_fixedRows = std::min(m_fixedRows, count);
    createItems(old, count, 0, cols());
    applyRowHeightMin(old);
    clampCurrent();
}

void FlexGrid::setCols(int count)
{
    if (count < 0)
        throwInvalidValue("Cols", count);
    const int old = cols();
    {
        QScopedValueRollback guard(m_syncing, true);
        setColumnCount(count);
    }
    m_fixedCols = std::min(m_fixedCols, count);
    createItems(0, rows(), old, count);
    for (int c = old; c < count; ++c)
        applyWidth(c);
    clampCurrent();
}

void FlexGrid::setFixedRows(int fixedRows)
{
    if (fixedRows < 0 || fixedRows > rows())
        throwInvalidValue("FixedRows", fixedRows);
    m_fixedRows = fixedRows;
    restyleAll();
    clampCurrent();
}

void FlexGrid::setFixedCols(int fixedCols)
{
    if (fixedCols < 0 || fixedCols > cols())
        throwInvalidValue("FixedCols", fixedCols);
    m_fixedCols = fixedCols;
    restyleAll();
    clampCurrent();
}

QString FlexGrid::textMatrix(int row, int col) const
{
    checkRow(row, "TextMatrix");
    checkCol(col, "TextMatrix");
    const QTableWidgetItem *cell = item(row, col);
    return cell ? cell->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    checkRow(row, "TextMatrix");
    checkCol(col, "TextMatrix");
    cellItem(row, col)->setText(text);
}

// The item of a cell, made when QTableWidget's own calls (clear, setRowCount)
// left the cell without one.
QTableWidgetItem *FlexGrid::cellItem(int row, int col)
{
    if (!item(row, col))
        createItems(row, row + 1, col, col + 1);
    return item(row, col);
}

void FlexGrid::setRow(int row)
{
    setCurrent(row, m_col);
}

void FlexGrid::setCol(int col)
{
    setCurrent(m_row, col);
}

void FlexGrid::setCurrent(int row, int col)
{
    checkRow(row, "Row");
    checkCol(col, "Col");
    if (row < m_fixedRows)
        throw automation::AutomationError(
            SubscriptOutOfRange,
            QStringLiteral("Subscript out of range: row %1 is a fixed row and cannot be current").arg(row), Source);
    if (col < m_fixedCols)
        throw automation::AutomationError(
            SubscriptOutOfRange,
            QStringLiteral("Subscript out of range: column %1 is a fixed column and cannot be current").arg(col),
            Source);
    moveCurrent(row, col, true);
}

void FlexGrid::moveCurrent(int row, int col, bool notify)
{
    const bool changed = row != m_row || col != m_col;
    m_row = row;
    m_col = col;
    syncView();
    if (changed && notify)
        Q_EMIT enterCell();
}

// Keeps the current cell inside the grid and off the fixed cells after the
// counts change; this is no move of the user's and notifies nothing.
void FlexGrid::clampCurrent()
{
    auto clamp = [](int value, int fixed, int count) {
        return std::max(0, std::min(std::max(value, fixed), count - 1));
    };
    m_row = clamp(m_row, m_fixedRows, rows());
    m_col = clamp(m_col, m_fixedCols, cols());
    syncView();
}

void FlexGrid::syncView()
{
    QScopedValueRollback guard(m_syncing, true);
    m_rowSel = m_row;
    const QModelIndex index = model()->index(m_row, m_col);
    if (!index.isValid() || isFixedCell(m_row, m_col)) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void FlexGrid::setRowSel(int row)
{
    checkRow(row, "RowSel");
    m_rowSel = row;
    const QModelIndex from = model()->index(std::min(row, m_row), m_col);
    const QModelIndex to = model()->index(std::max(row, m_row), m_col);
    QScopedValueRollback guard(m_syncing, true);
    selectionModel()->select(QItemSelection(from, to), QItemSelectionModel::ClearAndSelect);
}

int FlexGrid::colWidthTwips(int col) const
{
    checkCol(col, "ColWidth");
    if (const auto it = m_widthTwips.constFind(col); it != m_widthTwips.cend())
        return *it;
    return isColumnHidden(col) ? 0 : Twips::fromPixelsX(columnWidth(col), this);
}

void FlexGrid::setColWidthTwips(int col, int twips)
{
    if (col < 0)
        checkCol(col, "ColWidth");
    if (twips < 0)
        m_widthTwips.remove(col);
    else
        m_widthTwips.insert(col, twips);
    if (col < cols())
        applyWidth(col);
}

void FlexGrid::applyWidth(int col)
{
    const int twips = m_widthTwips.value(col, -1);
    if (twips == 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, Twips::toPixelsX(twips < 0 ? DefaultColWidthTwips : twips, this));
}

void FlexGrid::setRowHeightMinTwips(int twips)
{
    if (twips < 0)
        throwInvalidValue("RowHeightMin", twips);
    m_rowHeightMinTwips = twips;
    verticalHeader()->setDefaultSectionSize(std::max(m_defaultRowHeight, Twips::toPixelsY(twips, this)));
    applyRowHeightMin(0);
}

void FlexGrid::applyRowHeightMin(int rowFrom)
{
    const int minimum = Twips::toPixelsY(m_rowHeightMinTwips, this);
    for (int r = rowFrom; r < rows(); ++r)
        if (rowHeight(r) < minimum)
            setRowHeight(r, minimum);
}

QRect FlexGrid::cellRect() const
{
    if (m_row < 0 || m_row >= rows() || m_col < 0 || m_col >= cols())
        return {};
    // The whole cell, grid line included (visualRect leaves the line out).
    const QRect cell(columnViewportPosition(m_col), rowViewportPosition(m_row), columnWidth(m_col), rowHeight(m_row));
    return cell.translated(viewport()->geometry().topLeft());
}

QRect FlexGrid::cellRectInParent() const
{
    return cellRect().translated(geometry().topLeft());
}

int FlexGrid::cellLeft() const { return Twips::fromPixelsX(cellRect().x(), this); }
int FlexGrid::cellTop() const { return Twips::fromPixelsY(cellRect().y(), this); }
int FlexGrid::cellWidth() const { return Twips::fromPixelsX(cellRect().width(), this); }
int FlexGrid::cellHeight() const { return Twips::fromPixelsY(cellRect().height(), this); }

void FlexGrid::clear()
{
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c)
            cellItem(r, c)->setText(QString());
}

void FlexGrid::bindRecordset(const db::Recordset &recordset)
{
    setCols(recordset.columnCount());
    setRows(recordset.recordCount() + 1);
    clear();
    const QStringList &names = recordset.columns();
    for (int c = 0; c < names.size(); ++c)
        cellItem(0, c)->setText(names[c]);
    const auto &records = recordset.rows();
    for (int r = 0; r < records.size(); ++r) {
        const auto &values = records[r];
        for (int c = 0; c < values.size() && c < cols(); ++c)
            cellItem(r + 1, c)->setText(values[c].toText());
    }
    m_row = m_fixedRows;
    m_col = m_fixedCols;
    clampCurrent();
}

int FlexGrid::firstVisibleRow() const
{
    for (int r = m_fixedRows; r < rows(); ++r)
        if (!isRowHidden(r))
            return r;
    return -1;
}

int FlexGrid::firstVisibleCol() const
{
    for (int c = m_fixedCols; c < cols(); ++c)
        if (!isColumnHidden(c))
            return c;
    return -1;
}

// Arrow, page and home/end moves stop at the first cell that is not fixed.
QModelIndex FlexGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!next.isValid())
        return currentIndex();
    const int r = next.row() < m_fixedRows ? firstVisibleRow() : next.row();
    const int c = next.column() < m_fixedCols ? firstVisibleCol() : next.column();
    if (r < 0 || c < 0)
        return currentIndex();
    return model()->index(r, c);
}

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    if (isFixedCell(current.row(), current.column())) {
        syncView();
        return;
    }
    moveCurrent(current.row(), current.column(), true);
}

void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    if (const int code = KeyCodes::keyCode(*event))
        Q_EMIT keyDown(code, KeyCodes::shiftState(*event));
    QTableWidget::keyPressEvent(event);
}

void FlexGrid::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    // A grid filled before it was first shown scrolled its current cell into
    // a viewport that had no size yet; it starts at its top-left corner.
    if (!event->spontaneous()) {
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
}

void FlexGrid::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    // Focus coming back with the window (a message box or popup closed) is
    // no move into the grid.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Q_EMIT gotFocus();
}

// The grid handles the mouse itself: a click picks one cell (no drag
// selection, no editing), and the notifications follow the click.
void FlexGrid::mousePressEvent(QMouseEvent *event)
{
    m_pressIndex = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    event->accept();
}

void FlexGrid::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void FlexGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressIndex;
    m_pressIndex = QModelIndex();
    event->accept();
    if (click)
        handleClick(index.row(), index.column());
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void FlexGrid::keyboardSearch(const QString &)
{
    // Typing letters does not jump to a matching cell.
}

void FlexGrid::handleClick(int row, int col)
{
    const int oldRow = m_row;
    const int oldCol = m_col;
    int newRow = m_row;
    int newCol = m_col;
    if (row >= m_fixedRows && col >= m_fixedCols) {
        newRow = row;
        newCol = col;
    } else if (row >= m_fixedRows) {
        newRow = row;
    } else if (col >= m_fixedCols) {
        newCol = col;
    }
    const bool moved = (newRow != oldRow || newCol != oldCol) && newRow >= m_fixedRows && newCol >= m_fixedCols;
    if (moved)
        moveCurrent(newRow, newCol, false);
    Q_EMIT clicked(row, col);
    // The click's own move is announced after the click, whatever the click
    // handler did with the current cell meanwhile.
    if (moved)
        Q_EMIT enterCell();
}

} // namespace tessaly::widgets
