#pragma once

#include "tessaly_database_export.h"

#include "DatabaseException.h"
#include "EngineCode.h"

#include <QString>

namespace tessaly::db {

// The common database failures in words a laboratory user can act on: what
// happened and what to do, on a first line, with the engine's own text and
// code kept on the line after it for whoever looks into it.
//
//   connection lost (SQLSTATE class 08)   the link broke; the next call
//                                         connects anew
//   cannot connect (08001, 08004)         the server cannot be connected to
//   lock time-out (55P03; SQLite BUSY,    another workstation holds the
//     LOCKED)                             request
//   statement time-out (57014, HYT00)     the server stopped a call that ran
//                                         too long
//   encoding (22021)                      a text holds a broken character
//   unique violation (23505)              the entry is there already
//
// Any other failure keeps its text as it is.
class TESSALY_DATABASE_EXPORT FailureWords
{
public:
    // The sentence for `code`; empty when the failure has none.
    static QString sentence(const EngineCode &code);
    // `description` after the sentence and a line break, with the engine's
    // code named when the text does not name it; `description` unchanged
    // when the failure has no sentence, or has it already.
    static QString describe(const EngineCode &code, const QString &description);
    // The same failure, described so.
    static DatabaseException inWords(const DatabaseException &failure);
};

} // namespace tessaly::db
