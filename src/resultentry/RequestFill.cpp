#include "RequestFill.h"

#include "EntryDates.h"
#include "database/Connection.h"
#include "database/LabContract.h"

namespace tessaly::resultentry {

namespace lab = db::LabContract;

namespace {

std::optional<FoundSample> firstSample(const db::Recordset &rows, const QString &dateColumn,
                                       const QString &numberColumn)
{
    if (rows.recordCount() == 0)
        return std::nullopt;
    FoundSample sample;
    const db::Value &date = rows.field(dateColumn);
    if (!date.isNull())
        sample.date = date.toDateTime();
    sample.sampleNum = rows.field(numberColumn).toText();
    return sample;
}

QString text(const db::Recordset &rows, const char *column)
{
    return rows.field(QString::fromLatin1(column)).toText();
}

RequestExams cutOffView(db::Recordset rows)
{
    RequestExams exams;
    exams.view = RequestExams::View::CutOff;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        RequestRow row;
        row.itemId = text(rows, "ItemID");
        row.examName = text(rows, "ExamName");
        row.value = text(rows, "PatientValue");
        row.cutOff = text(rows, "CutOffValue");
        row.result = text(rows, "result");
        row.requestNum = text(rows, "RequestNum");
        exams.rows.append(row);
        exams.exams.append({row.itemId, row.examName, row.requestNum});
    }
    return exams;
}

RequestExams examListView(db::Recordset rows)
{
    RequestExams exams;
    if (rows.recordCount() == 0)
        return exams;
    exams.view = RequestExams::View::ExamList;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        RequestRow row;
        row.itemId = text(rows, "ExamId");
        row.examName = text(rows, "Exam");
        row.requestNum = text(rows, "Lab#");
        exams.rows.append(row);
        exams.exams.append({row.itemId, row.examName, row.requestNum});
    }
    return exams;
}

} // namespace

std::optional<FoundSample> RequestFill::findSample(db::Connection &conn, const QString &instrumentId,
                                                   const QString &refNum)
{
    if (auto sample = firstSample(lab::hemaWorkList(conn, instrumentId, refNum),
                                  QStringLiteral("orderdate"), QStringLiteral("SampleNumber")))
        return sample;
    return firstSample(lab::downloadedHemaResults(conn, instrumentId, refNum),
                       QStringLiteral("Resultdate"), QStringLiteral("SampleNum"));
}

db::Recordset RequestFill::downloadedResults(db::Connection &conn, const std::optional<FoundSample> &sample,
                                             const QString &instrumentId)
{
    const QString date = sample && sample->date ? EntryDates::monthFirst(sample->date->date()) : QString();
    const QString number = sample ? sample->sampleNum : QString();
    return lab::instrumentAxsymSample(conn, QStringLiteral("3"), date, instrumentId.trimmed(), number,
                                      QString());
}

RequestExams RequestFill::loadExams(db::Connection &conn, const QString &requestNum, int entryMode)
{
    db::Recordset recorded = lab::resultWithCutOff(conn, requestNum);
    if (recorded.recordCount() > 0)
        return cutOffView(std::move(recorded));
    return examListView(lab::formMakerFillExams(conn, requestNum, QString::number(entryMode)));
}

} // namespace tessaly::resultentry
