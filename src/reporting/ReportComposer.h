#pragma once

#include "tessaly_reporting_export.h"

#include "database/Recordset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessaly::reporting {

class Report;

// Turns a report's sections into HTML: every mustache placeholder filled from
// the parameter values, the text property, the tables' rows and, in the page
// header and footer, the page number and count. Values are HTML-escaped.
class TESSALY_REPORTING_EXPORT ReportComposer
{
public:
    ReportComposer(const Report &report, const std::vector<db::Recordset> &tables, const QDateTime &printedAt);
    ~ReportComposer();
    ReportComposer(const ReportComposer &) = delete;
    ReportComposer &operator=(const ReportComposer &) = delete;

    // Sections over tables nested in each other repeat their rows once per
    // row around them; a section that would repeat rows more often than this
    // is refused (AutomationError 321) before anything is rendered.
    static constexpr double MaxRepetitions = 100000;

    // Each throws AutomationError 321 for a section that repeats too often.
    QString body() const;
    QString pageHeader(int pageNumber, int pageCount) const;
    QString pageFooter(int pageNumber, int pageCount) const;
    bool hasPageHeader() const;
    bool hasPageFooter() const;

    // The distinct values of the groups column, in order of first appearance.
    const QStringList &groupNames() const { return m_groupNames; }

private:
    struct Data;
    enum class PageSection { Header, Footer };
    QString renderPageSection(PageSection which, int pageNumber, int pageCount) const;
    void requireBoundedRepetition(const QString &section, const char *sectionName) const;

    const Report &m_report;
    std::unique_ptr<Data> m_data;
    QStringList m_groupNames;
};

} // namespace tessaly::reporting
