#pragma once

#include "tessaly_resultentry_export.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly::resultentry {

// What a key does in the result editor.
enum class EditorAction {
    WriteWord, // the entry's word becomes the row's result; the value stays
    ToggleMark, // the row's mark in column 0 is set or removed
    NotDone,   // the box becomes "NULL", selected, so the next character replaces it
};

// One key the result editor knows, with the words the legend under the grid
// shows for it.
struct TESSALY_RESULTENTRY_EXPORT EditorKey
{
    int keyCode = 0;      // the key code of the editor's key handler; 0 for a character key
    QString keyName;      // as the legend names the key
    QString legend;       // the legend's word under the key name
    EditorAction action = EditorAction::WriteWord;
    QString word;         // the result word (WriteWord) or the value written (NotDone)
};

// The one table of the editor's keys: the key handler and the legend both
// read it, so that the legend names exactly the keys that work.
class TESSALY_RESULTENTRY_EXPORT EditorKeys
{
public:
    static const QList<EditorKey> &all();
    // The function key's entry, if it is one of the editor's.
    static std::optional<EditorKey> forKeyCode(int keyCode);
    // The character key's entry ("n" or "N").
    static std::optional<EditorKey> forText(const QString &text);
};

} // namespace tessaly::resultentry
