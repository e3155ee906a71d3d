#pragma once

#include "tessaly_resultentry_export.h"

#include "EditorKeys.h"

#include <QString>
#include <Qt>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// The floating editor of the requested-exams grid: a text box laid over the
// current row's value cell, which it writes through as the user types. Its
// keys come from the one table of EditorKeys: F2 to F5 hand their words to
// the window, which makes them the row's result and keeps the value; F6
// marks the row, N writes "NULL"; Enter and the arrows move between rows.
// Where the form records no typed value, the box is read-only and the word
// keys write nothing.
//
// The editor is open only while the user works in it: the grid itself takes
// the focus by Tab and Shift+Tab, its arrow keys move the current cell, and
// Enter or a typed character opens the editor on the current row's value
// cell (the character replaces the cell's text). Esc closes the editor and
// gives the focus back to the grid; the cell keeps what was typed, as it
// always equals the box. Leaving the box for another control closes it too.
class TESSALY_RESULTENTRY_EXPORT ResultEditor
{
public:
    // `collapseRemarks` is run whenever the editor is placed, as a click on
    // the grid shrinks the remarks box.
    ResultEditor(widgets::FlexGrid &grid, QLineEdit &box, QWidget &window, std::function<void()> collapseRemarks);

    void setValuesEditable(bool editable);
    bool valuesEditable() const { return m_editable; }

    // Place_ResultEditor: over the current row's value cell, with its text and the focus.
    void place();
    // The box's text went into its cell; true when that changed the cell
    // (a placement loads the cell's own text, which changes nothing).
    bool boxChanged();
    // Where the words of F2 to F5 go, with the row they were pressed on.
    void setWordKeyHandler(std::function<void(int row, const QString &word)> handler)
    {
        m_wordKey = std::move(handler);
    }
    // A key pressed in the box, as key code and shift state.
    void boxKeyDown(int keyCode, int shift);
    // A character typed in the box; true when the editor took it (N).
    bool boxCharacter(const QString &text);
    // A key pressed on the grid itself.
    void gridKeyDown(int keyCode, int shift);
    // A key press reaching the grid, before the grid acts on it: Enter or a
    // typed character opens the editor. True when the editor took it.
    bool gridKeyPress(const QKeyEvent &event);
    // The grid took the focus: its current cell is one the user can see.
    void gridFocused();
    // The current cell changed: an open editor follows it.
    void currentCellChanged();
    // Esc in the box: the editor closes, the grid has the focus.
    void leave();
    // The box lost the focus for the given reason.
    void boxFocusLost(Qt::FocusReason reason);
    // Lays an open editor over its cell again, after the grid moved or its
    // columns changed; the focus and the text stay.
    void follow();
    bool isOpen() const;

private:
    void moveTo(int row);
    void layOver();

    widgets::FlexGrid &m_grid;
    QLineEdit &m_box;
    QWidget &m_window;
    std::function<void()> m_collapseRemarks;
    std::function<void(int row, const QString &word)> m_wordKey;
    bool m_editable = true;
    bool m_placing = false;
};

// Selects the whole text of the focused text box of the active window;
// anything that is not there is quietly ignored.
TESSALY_RESULTENTRY_EXPORT void Select_ActiveText();

} // namespace tessaly::resultentry
