/*
 * Turns the contents of a fixed set of laboratory tables into sorted text lines, so that tests can
 * compare the database before and after a save. Both readings share one collector and differ only
 * in the session that runs the queries. The remaining functions work on those lines alone and need
 * no connection.
 */
#include "SavedTables.h"

#include "LaboratoryFixture.h"
#include "PgClient.h"
#include "database/Recordset.h"

#include <algorithm>
#include <functional>

namespace tessaly::testing {

namespace {

// A table not listed here is never read, so a change in it goes unnoticed by the comparisons.
const char *const Tables[] = {"tbLabLogbook",        "tbLabResultCutOff",          "tbLabResultShortForm",
                              "tbLabResultVerification", "tbLabInstrumentHemaWorkList", "tbLabInstrumentDLHemaResult",
                              "tbLabResultChange",   "tbLabResultSaveMark",        "tbLabVerificationRefusal"};

QStringList collect(const std::function<QList<QStringList>(const QString &table)> &rowsOf)
{
    QStringList lines;
    for (const char *table : Tables)
        for (const QStringList &row : rowsOf(QString::fromLatin1(table)))
            lines << QString::fromLatin1(table) + u'|' + row.join(u'|') + u'|';
    // The queries have no ORDER BY, so the server may return rows in any order; sorting gives
    // equal contents equal lists.
    lines.sort();
    return lines;
}

} // namespace

QStringList savedTables(const LaboratoryFixture &lab)
{
    return collect([&](const QString &table) {
        QList<QStringList> rows;
        db::Recordset r = lab.query(QStringLiteral("SELECT * FROM %1").arg(table));
        for (; !r.eof(); r.moveNext()) {
            QStringList row;
            // The marker keeps Null apart from an empty string, which leaves nothing between its
            // bars.
            for (int c = 0; c < r.columnCount(); ++c)
                row << (r.field(c).isNull() ? QStringLiteral("<null>") : r.field(c).toText());
            rows << row;
        }
        return rows;
    });
}

QStringList savedTables(PgClient &server)
{
    return collect([&](const QString &table) {
        QList<QStringList> rows;
        for (const auto &values : server.exec(QStringLiteral("select * from laboratory.%1").arg(table)).rows) {
            QStringList row;
            for (const auto &value : values)
                row << value.value_or(QStringLiteral("<null>"));
            rows << row;
        }
        return rows;
    });
}

std::string changedRows(const QStringList &before, const QStringList &after)
{
    QStringList changed;
    // Lines are matched whole, so a row with one altered value appears twice: its old text under
    // "- " and its new under "+ ".
    for (const QString &line : before)
        if (!after.contains(line))
            changed << QStringLiteral("- ") + line;
    for (const QString &line : after)
        if (!before.contains(line))
            changed << QStringLiteral("+ ") + line;
    return changed.join(u'\n').toStdString();
}

QStringList otherRequests(const QStringList &tables, const QStringList &keys)
{
    QStringList kept;
    // The bars on both sides make the key match a whole value in any column: 24001 finds "|24001|"
    // but not "|240011|". The bar ending each line lets the last column match too.
    for (const QString &line : tables)
        if (std::none_of(keys.begin(), keys.end(), [&](const QString &key) { return line.contains(u'|' + key + u'|'); }))
            kept << line;
    return kept;
}

} // namespace tessaly::testing
