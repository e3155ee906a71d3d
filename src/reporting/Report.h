#pragma once

#include "tessaly_reporting_export.h"

#include "ExportOptions.h"
#include "ParameterField.h"
#include "RenderedReport.h"
#include "ReportTable.h"
#include "ReportTemplate.h"

#include <QString>

#include <vector>

class QPagedPaintDevice;

namespace tessaly::reporting {

// Whether printing or exporting asks the user first (the platform's print
// dialog, a file dialog). An enumeration rather than a Boolean, so that no
// call reads the wrong way round.
enum class UserPrompt { None, Dialog };

// An open report: its template, the values its caller gives it, and the
// operations that draw it. The data is read afresh through the database
// layer on every printOut, exportReport and renderPdf, with one connection
// per distinct table logon; no connection stays open between them.
class TESSALY_REPORTING_EXPORT Report
{
public:
    explicit Report(ReportTemplate reportTemplate);

    const ReportTemplate &reportTemplate() const { return m_template; }
    const QString &filePath() const { return m_template.filePath; }
    const QString &title() const { return m_template.title; }

    // The report-level text property the template names ("text-property
    // HospitalName"); a template without one ignores the value.
    const QString &textPropertyName() const { return m_template.textPropertyName; }
    const QString &textProperty() const { return m_textProperty; }
    void setTextProperty(const QString &value) { m_textProperty = value; }

    std::vector<ReportTable> &tables() { return m_tables; }
    const std::vector<ReportTable> &tables() const { return m_tables; }
    std::vector<ParameterField> &parameterFields() { return m_parameters; }
    const std::vector<ParameterField> &parameterFields() const { return m_parameters; }
    // Gives the fields, in order, one value each: fields beyond the values
    // keep what they had, values beyond the fields are ignored.
    void setParameterValues(const QStringList &values);

    // Whether the page footer shows the date and time of printing
    // ({{PrintTimestamp}}); the template's "print-timestamp" sets the start value.
    bool displayPrintTimestamp() const { return m_displayPrintTimestamp; }
    void setDisplayPrintTimestamp(bool display) { m_displayPrintTimestamp = display; }

    // Prints every page once on the printer of the setting
    // ("Tessaly", "Reporting", "Printer"), else the system's default printer.
    // A setting "pdf:PATH" prints into that PDF file. With UserPrompt::Dialog the
    // platform's print dialog is shown first (cancelling prints nothing);
    // a pdf: printer never asks.
    // Throws AutomationError 482 when there is no such printer.
    void printOut(UserPrompt prompt = UserPrompt::None) const;

    ExportOptions &exportOptions() { return m_exportOptions; }
    const ExportOptions &exportOptions() const { return m_exportOptions; }
    // Writes the report as the export options say; afterwards the file exists
    // or the call has thrown. With UserPrompt::Dialog a file dialog asks for the file
    // name first (cancelling writes nothing).
    void exportReport(UserPrompt prompt = UserPrompt::None);

    // The report as an in-memory PDF, with its page count and groups.
    RenderedReport renderPdf() const;
    // The report drawn onto a paged device (a PDF writer, a printer), its
    // data read afresh.
    RenderedReport renderTo(QPagedPaintDevice &device) const;

private:
    void writePdfFile(const QString &path) const;

    ReportTemplate m_template;
    QString m_textProperty;
    std::vector<ReportTable> m_tables;
    std::vector<ParameterField> m_parameters;
    bool m_displayPrintTimestamp = true;
    ExportOptions m_exportOptions;
};

} // namespace tessaly::reporting
