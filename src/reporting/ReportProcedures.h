#pragma once

#include "tessaly_reporting_export.h"

#include "ViewerOptions.h"

#include <QString>

#include <functional>
#include <QStringList>

class QWidget;

// The shared procedures of the result report: opening a template on the
// session's laboratory, showing or printing it, the delivery marks, the
// verification and the export for fax or e-mail, and the two operations of
// the result-entry window that use them. All work on the calling thread's
// SessionState and its connection.
namespace tessaly::reporting {

// Runs `print` and records the print as a delivery of the request's report
// to its recipient (PRINTED), or as FAILED when it throws (the failure goes on).
TESSALY_REPORTING_EXPORT void Print_Delivered(const std::function<void()> &print);

// Releases the session's Report and opens `templatePath` in its place: the
// hospital name as text property, every table moved into `databaseName` and
// logged on with the session's report logon, then the values given to the
// parameter fields in order. When anything fails the session holds no report.
// Throws AutomationError.
TESSALY_REPORTING_EXPORT void Open_LabReport(const QString &templatePath, const QString &databaseName, const QStringList &values);

// Direct print: prints the session's Report without the print timestamp and
// releases it (nothing happens without a report). Otherwise shows a new
// report viewer window modally and returns when it has been closed.
// Throws AutomationError when the direct print fails; the report is
// released all the same.
TESSALY_REPORTING_EXPORT void Show_Report(const ViewerOptions &options, QWidget *parent = nullptr);

// Reads the fax and e-mail marks of the session's request: a mark counts when
// it is "Y" without surrounding blanks; fax wins over e-mail.
TESSALY_REPORTING_EXPORT void Load_DeliveryFlags();

// Records the verification when the request has a logbook entry, then exports
// the shown report for delivery. True when the verification was recorded.
// A failed export is shown to the user and does not undo the verification.
TESSALY_REPORTING_EXPORT bool Verify_AndExport(QWidget *parent = nullptr);

// Whether an export tells the user where the file went. A verification
// tells once; the export that follows it in the same run writes the file
// again without a second message.
enum class DeliveryNotice { Tell, Quiet };

// Exports the session's Report into the fax folder when the request is
// marked for e-mail or fax, and tells the user. Throws AutomationError (no
// report, an unusable request number, a missing fax folder, a failed write).
TESSALY_REPORTING_EXPORT void Export_DeliveryPdf(QWidget *parent = nullptr,
                                                 DeliveryNotice notice = DeliveryNotice::Tell);

// The result-entry window's Print_Result: opens the request's template and
// shows it (with the verification buttons as `view` asks), or prints it
// directly after a verification that asked for it. Failures are shown to the
// user and end the operation; nothing is thrown.
TESSALY_REPORTING_EXPORT void Print_Result(const ResultView &view, QWidget *parent = nullptr);

// The result-entry window's Export_Report: opens the request's template and
// exports it for the delivery marks as last loaded. Failures are shown to
// the user; nothing is thrown.
TESSALY_REPORTING_EXPORT void Export_Report(QWidget *parent = nullptr, DeliveryNotice notice = DeliveryNotice::Tell);

// Shows a failure of the reporting (the current exception) as a critical
// message box with its description.
TESSALY_REPORTING_EXPORT void showReportFailure(QWidget *parent);

} // namespace tessaly::reporting
