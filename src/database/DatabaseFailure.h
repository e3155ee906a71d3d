#pragma once

#include "tessaly_database_export.h"

#include "EngineCode.h"

#include <exception>

namespace tessaly::db {

// What kind of database failure a caller is facing, read from the engine's
// code (and, for the layer's own failures, from the error number), so that a
// caller can offer to try again, name the offending value, or ask for the
// laboratory to be reached again, without reading the message:
//   Busy                 another connection holds the lock the call needed
//                        (SQLite BUSY and LOCKED; SQLSTATE 40001, 55P03, HYT00,
//                        HYT01)
//   ConstraintViolation  a NOT NULL, UNIQUE, CHECK or foreign key rule refused
//                        the change (SQLite CONSTRAINT; SQLSTATE class 23)
//   NoConnection         there is no working connection: it is closed (3704),
//                        was lost, or could not be made because the file is
//                        missing or is no database (SQLite CANTOPEN, NOTADB;
//                        SQLSTATE class 08)
//   Other                anything else
class TESSALY_DATABASE_EXPORT DatabaseFailure
{
public:
    enum class Kind { Other, Busy, ConstraintViolation, NoConnection };

    static Kind kindOf(const EngineCode &code);
    static Kind kindOf(int errorNumber, const EngineCode &code);
    // The kind of any failure: a database exception's own, Other for the rest.
    static Kind kindOf(const std::exception &failure);
};

} // namespace tessaly::db
