#pragma once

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

// An error of the database engine itself; the description is the engine's message.
inline automation::AutomationError providerError(const QString &description)
{
    return automation::AutomationError(ProviderError, description, QStringLiteral("Tessaly.Database"));
}

automation::AutomationError objectClosed();
automation::AutomationError objectOpen();

} // namespace tessaly::db::DatabaseError
