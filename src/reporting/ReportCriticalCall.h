#pragma once

#include "tessaly_reporting_export.h"

#include "database/Recordset.h"

#include <QList>
#include <QString>

namespace tessaly::reporting {

// The recorded call of a critical value, which the report offers beside a
// result row's own columns as {{CriticalCall}}: "Critical value telephoned
// to DR. ELENA MARSH at 09:32 by JOANA SILVA, RMT, read back". Read from the
// columns CriticalMeans, CriticalCalledName, CriticalTimeCalled,
// CriticalReadBack and CriticalCalledBy of the report procedures; empty for
// a row without a recorded call, and a table without the columns has none.
class TESSALY_REPORTING_EXPORT ReportCriticalCall
{
public:
    static const QString Name;

    explicit ReportCriticalCall(const db::Recordset &rows);

    bool applies() const { return m_means >= 0 && m_calledName >= 0; }
    QString of(const QList<db::Value> &row) const;

private:
    QString text(const QList<db::Value> &row, int column) const;

    int m_means = -1;
    int m_calledName = -1;
    int m_timeCalled = -1;
    int m_readBack = -1;
    int m_calledBy = -1;
};

} // namespace tessaly::reporting
