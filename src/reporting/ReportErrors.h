#pragma once

#include "automation/AutomationError.h"

#include <QString>

// Error numbers the report engine raises, numbered as automation hosts know
// them, and the one source every engine error carries.
namespace tessaly::reporting::ReportError {

constexpr int InvalidArgument = automation::ErrorNumber::InvalidProcedureCall; // 5
constexpr int FileNotFound = 53;
constexpr int FileAccess = 75;         // path/file access error: unreadable template, unwritable export
constexpr int InvalidFileFormat = 321; // malformed template
constexpr int PrinterError = 482;
constexpr int LogOnFailed = automation::ErrorNumber::ProviderError;

inline QString source() { return QStringLiteral("Tessaly.Reporting"); }

inline automation::AutomationError make(int number, const QString &description)
{
    return automation::AutomationError(number, description, source());
}

} // namespace tessaly::reporting::ReportError
