#pragma once

#include "tessaly_database_export.h"

#include "DatabaseException.h"
#include "EngineCode.h"

#include "automation/AutomationError.h"

#include <QString>

// Error numbers of the data access layer beyond the common automation ones,
// numbered as hosts of the data access objects know them.
namespace tessaly::db::DatabaseError {

constexpr int BofOrEof = 3021;
constexpr int ItemNotFound = 3265;
constexpr int ObjectClosed = 3704;
constexpr int ObjectOpen = automation::ErrorNumber::OperationNotAllowedWhenOpen; // 3705
constexpr int ProviderNotFound = 3706;
constexpr int InvalidConnectionString = -2147217805; // DB_E_BADINITSTRING (0x80040E73)
constexpr int ProviderError = automation::ErrorNumber::ProviderError;

// A provider error: a failure of the database engine, whose description is
// the engine's message and whose code is the engine's own, or a failure of
// the layer's own about the database (no code).
inline DatabaseException providerError(const QString &description, const EngineCode &code = {})
{
    return DatabaseException(ProviderError, description, code);
}

TESSALY_DATABASE_EXPORT DatabaseException objectClosed();
// A column (or field) asked for by a name or index the result does not have (3265).
TESSALY_DATABASE_EXPORT automation::AutomationError itemNotFound();
TESSALY_DATABASE_EXPORT DatabaseException objectOpen();

} // namespace tessaly::db::DatabaseError
