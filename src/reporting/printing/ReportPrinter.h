#pragma once

#include "reporting/Report.h"

namespace tessaly::reporting {

// A report printed on a printer of the system through Qt Print Support.
class ReportPrinter
{
public:
    // On the printer NAME, or the system's default printer for an empty name;
    // with UserPrompt::Dialog the platform's print dialog is shown first
    // (cancelling prints nothing). Throws AutomationError 482 when there is
    // no such printer or it cannot print.
    static void print(const Report &report, const QString &name, UserPrompt prompt);
};

} // namespace tessaly::reporting
