#pragma once

#include "RawClient.h"

#include "reporting/Report.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tessaly::db {
class Command;
class Dialect;
}

namespace tessaly::bench {

// One report pair: the shipped cut-off result report of one request, drawn
// by the report engine (from reading its tables to the finished PDF), and
// the same drawing done straight: the engine's own HTML of the report,
// composed once beforehand, laid out by QTextDocument and drawn page by page
// onto a QPdfWriter, after the same tables were read afresh on a new
// connection of the engine's client API.
class ReportCase
{
public:
    // Makes a new raw connection; each drawing opens one, as the engine does.
    using ClientFactory = std::function<std::unique_ptr<RawClient>()>;

    // `logOn` sets each table's logon (server, database, user, password).
    ReportCase(const QString &requestNum, const std::function<void(reporting::ReportTable &)> &logOn,
               const db::Dialect &dialect, ClientFactory client);

    int pageCount() const { return m_pageCount; }
    void component() const;
    void baseline() const;

private:
    struct TableCall
    {
        std::shared_ptr<db::Command> command;
        std::vector<std::string> texts; // the values as UTF-8
        std::vector<bool> nulls;
    };

    std::shared_ptr<reporting::Report> m_report;
    ClientFactory m_client;
    std::vector<TableCall> m_calls;
    int m_pageCount = 0;
    QString m_body;
    QStringList m_headers; // one per page
    QStringList m_footers;
    double m_headerHeight = 0;
    double m_bodyHeight = 0;
};

// The cut-off report's template, values and the given request.
std::shared_ptr<reporting::Report> openCutOffReport(const QString &requestNum);

} // namespace tessaly::bench
