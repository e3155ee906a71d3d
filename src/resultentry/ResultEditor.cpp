#include "ResultEditor.h"

#include "RequestRow.h"
#include "widgets/FlexGrid.h"
#include "widgets/FocusValidator.h"
#include "widgets/KeyCodes.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace tessaly::resultentry {

using widgets::KeyCodes;

namespace {
constexpr int EditorTopOffset = 20; // twips above the edited cell
}

ResultEditor::ResultEditor(widgets::FlexGrid &grid, QLineEdit &box, QWidget &window,
                           std::function<void()> collapseRemarks)
    : m_grid(grid), m_box(box), m_window(window), m_collapseRemarks(std::move(collapseRemarks))
{
}

void ResultEditor::setValuesEditable(bool editable)
{
    m_editable = editable;
    m_box.setReadOnly(!editable);
}

void ResultEditor::place()
{
    // Setting the column raises EnterCell, which lands here again; one pass
    // does all the work.
    if (m_placing)
        return;
    QScopedValueRollback<bool> placing(m_placing, true);

    if (m_collapseRemarks)
        m_collapseRemarks();
    if (m_grid.rows() <= 1)
        return;
    if (m_grid.col() != RequestColumn::Value)
        m_grid.setCol(RequestColumn::Value);
    const int row = m_grid.row();
    if (m_grid.col() != RequestColumn::Value || row < 1)
        return;

    m_box.setText(m_grid.textMatrix(row, RequestColumn::Value));
    m_box.show();
    m_box.raise();
    layOver();
    m_grid.setRowSel(row);
    m_box.setFocus();
}

void ResultEditor::layOver()
{
    const QRect cell = m_grid.cellRectInParent();
    m_box.setGeometry(cell.left(), cell.top() - widgets::Twips::toPixelsY(EditorTopOffset, &m_window), cell.width(),
                      m_box.height());
}

void ResultEditor::follow()
{
    if (isOpen() && m_grid.rows() > 1 && m_grid.col() == RequestColumn::Value)
        layOver();
}

bool ResultEditor::isOpen() const
{
    return m_box.isVisible();
}

bool ResultEditor::gridKeyPress(const QKeyEvent &event)
{
    if (m_grid.rows() <= 1)
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        place();
        return true;
    }
    const QString text = event.text();
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    place();
    if (!m_box.hasFocus())
        return true;
    // The character replaces the cell's text, as typing into a cell does;
    // it reaches the box as typed, so that the box's own keys (N) apply.
    m_box.selectAll();
    QKeyEvent typed(QEvent::KeyPress, event.key(), event.modifiers(), text, event.isAutoRepeat(), event.count());
    QCoreApplication::sendEvent(&m_box, &typed);
    return true;
}

void ResultEditor::gridFocused()
{
    if (m_grid.rows() <= 1)
        return;
    // The row's key and the other hidden columns are never current where
    // the user can see it: the focus lies on the value cell.
    if (m_grid.isColumnHidden(m_grid.col()))
        m_grid.setCol(RequestColumn::Value);
}

void ResultEditor::currentCellChanged()
{
    if (isOpen())
        place();
}

void ResultEditor::leave()
{
    // The focus goes first, so that hiding the box passes it nowhere else.
    m_grid.setFocus(Qt::OtherFocusReason);
    m_box.hide();
}

void ResultEditor::boxFocusLost(Qt::FocusReason reason)
{
    // A message box or a menu takes the focus for a while: the editor stays.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (m_placing)
        return;
    m_box.hide();
}

bool ResultEditor::boxChanged()
{
    // The cell always equals the box, so leaving a cell needs no commit.
    if (m_grid.rows() <= 1)
        return false;
    if (m_grid.textMatrix(m_grid.row(), m_grid.col()) == m_box.text())
        return false;
    m_grid.setTextMatrix(m_grid.row(), m_grid.col(), m_box.text());
    return true;
}

void ResultEditor::moveTo(int row)
{
    m_grid.setRow(row);
    m_grid.setFocus();
    place();
}

void ResultEditor::boxKeyDown(int keyCode, int shift)
{
    const int row = m_grid.row();
    const int lastRow = m_grid.rows() - 1;
    if (keyCode == KeyCodes::Down || (keyCode == KeyCodes::Enter && shift == 0)) {
        if (row >= lastRow) {
            // Leaves the grid the way a typed Tab would, once this key is done.
            widgets::sendTabPress(&m_window);
        } else {
            moveTo(row + 1);
        }
    }
    if (keyCode == KeyCodes::Up || (keyCode == KeyCodes::Enter && shift == KeyCodes::ShiftMask)) {
        if (m_grid.row() > 1) {
            moveTo(m_grid.row() - 1);
            Select_ActiveText();
        }
    }
    const std::optional<EditorKey> key = EditorKeys::forKeyCode(keyCode);
    if (!key)
        return;
    if (key->action == EditorAction::ToggleMark) {
        const int current = m_grid.row();
        const bool marked = !m_grid.textMatrix(current, RequestColumn::Mark).isEmpty();
        m_grid.setTextMatrix(current, RequestColumn::Mark, marked ? QString() : QStringLiteral("*"));
    } else if (key->action == EditorAction::WriteWord && m_editable && m_wordKey && m_grid.rows() > 1) {
        m_wordKey(m_grid.row(), key->word);
    }
}

bool ResultEditor::boxCharacter(const QString &text)
{
    const std::optional<EditorKey> key = EditorKeys::forText(text);
    if (!key)
        return false;
    // N stands for a result that was not done; the whole word is selected so
    // that the next character replaces it. The key is taken either way: a
    // word with the letter N cannot be typed.
    if (m_editable) {
        m_box.setText(key->word);
        Select_ActiveText();
    }
    return true;
}

void ResultEditor::gridKeyDown(int keyCode, int)
{
    if (keyCode == KeyCodes::F3 && m_grid.rows() > 1)
        m_grid.setTextMatrix(m_grid.row(), RequestColumn::Mark, QStringLiteral("*"));
}

void Select_ActiveText()
{
    if (auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        box->selectAll();
}

} // namespace tessaly::resultentry
