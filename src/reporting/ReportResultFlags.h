#pragma once

#include "tessaly_reporting_export.h"

#include "component/ResultInterpretation.h"
#include "database/Recordset.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace tessaly::reporting {

// The interpretation of a report table's result rows, which the report
// offers beside the row's own columns: {{ResultFlag}} (the letters, as the
// entry grid shows them), {{ResultFlagWords}} and {{ResultFlagColour}}. A
// row is read from its columns PatientValue (else Value), CutOffValue and
// Flag, found ignoring case; a table without a value or flag column has
// none. A column of the laboratory's own under one of these names wins.
class TESSALY_REPORTING_EXPORT ReportResultFlags
{
public:
    static const QString LettersName;
    static const QString WordsName;
    static const QString ColourName;
    // The root list of the legend: {Letter, Word} per letter the report's
    // tables use, in order of first use.
    static const QString LegendName;

    explicit ReportResultFlags(const db::Recordset &rows);

    bool applies() const { return m_value >= 0 || m_flag >= 0; }
    component::ResultInterpretation of(const QList<db::Value> &row, const QLocale &locale = QLocale()) const;

private:
    QString text(const QList<db::Value> &row, int column) const;

    int m_value = -1;
    int m_cutOff = -1;
    int m_flag = -1;
};

} // namespace tessaly::reporting
