#include "RequestFill.h"

#include "EntryDates.h"
#include "database/Connection.h"
#include "automation/AutomationError.h"
#include "database/LabContract.h"
#include "database/Recordset.h"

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

// The columns a view reads its rows from; a view without a column leaves
// that cell empty for the later steps to fill.
struct ViewColumns
{
    const char *itemId;
    const char *examName;
    const char *requestNum;
    const char *value = nullptr;
    const char *cutOff = nullptr;
    const char *result = nullptr;
};

RequestExams readView(db::Recordset rows, RequestExams::View view, const ViewColumns &columns)
{
    RequestExams exams;
    exams.view = view;
    const auto optional = [&rows](const char *column) { return column ? text(rows, column) : QString(); };
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        RequestRow row;
        row.itemId = text(rows, columns.itemId);
        row.examName = text(rows, columns.examName);
        row.requestNum = text(rows, columns.requestNum);
        row.value = optional(columns.value);
        row.cutOff = optional(columns.cutOff);
        row.result = optional(columns.result);
        exams.rows.append(row);
        exams.exams.append({row.itemId, row.examName, row.requestNum});
    }
    return exams;
}

std::optional<QString> optionalText(const db::Recordset &rows, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (!rows.hasColumn(name) || rows.field(name).isNull())
        return std::nullopt;
    return rows.field(name).toText();
}

std::optional<QDateTime> optionalDateTime(const db::Recordset &rows, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (!rows.hasColumn(name) || rows.field(name).isNull())
        return std::nullopt;
    try {
        return rows.field(name).toDateTime();
    } catch (const automation::AutomationError &) {
        return std::nullopt; // a text in no form the engine reads back
    }
}

// A text column the laboratory returns, its Null read as empty text.
std::optional<QString> returnedText(const db::Recordset &rows, const char *column)
{
    if (!rows.hasColumn(QString::fromLatin1(column)))
        return std::nullopt;
    return text(rows, column);
}

RecordedEntry recordedEntry(db::Recordset &rows)
{
    rows.moveFirst();
    if (rows.eof())
        return {};
    return {returnedText(rows, "AccessionNum"), optionalDateTime(rows, "DateSubmitted"),
            optionalDateTime(rows, "LRALogged"), returnedText(rows, "Remarks")};
}

QHash<QString, QString> recordedFlags(db::Recordset &rows)
{
    QHash<QString, QString> flags;
    if (!rows.hasColumn(QStringLiteral("Flag")))
        return flags;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        flags.insert(text(rows, "ItemID").trimmed(), text(rows, "Flag"));
    return flags;
}

std::optional<int> optionalInteger(const db::Recordset &rows, const char *column)
{
    const std::optional<QString> value = optionalText(rows, column);
    bool ok = false;
    const int number = value ? value->trimmed().toInt(&ok) : 0;
    return ok ? std::optional<int>(number) : std::nullopt;
}

QList<SavedRow> savedRows(db::Recordset &rows)
{
    QList<SavedRow> saved;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        SavedRow row;
        row.rowNumber = optionalInteger(rows, "RowNumber");
        row.requestNum = text(rows, "RequestNum").trimmed();
        row.itemId = text(rows, "ItemID").trimmed();
        row.examName = text(rows, "ExamName");
        row.value = text(rows, "PatientValue");
        row.cutOff = text(rows, "CutOffValue");
        row.result = text(rows, "result");
        row.remarks = returnedText(rows, "Remarks");
        row.accessionNum = returnedText(rows, "AccessionNum");
        row.submitted = optionalDateTime(rows, "DateSubmitted");
        row.lraLogged = optionalDateTime(rows, "LRALogged");
        saved << row;
    }
    return saved;
}

RequestExams cutOffView(db::Recordset rows)
{
    const RecordedEntry recorded = recordedEntry(rows);
    QList<SavedRow> saved = savedRows(rows);
    QHash<QString, QString> flags = recordedFlags(rows);
    RequestExams exams = readView(std::move(rows), RequestExams::View::CutOff,
                                  {"ItemID", "ExamName", "RequestNum", "PatientValue", "CutOffValue", "result"});
    exams.recorded = recorded;
    exams.saved = std::move(saved);
    exams.analyserFlags = std::move(flags);
    return exams;
}

RequestExams examListView(db::Recordset rows)
{
    if (rows.recordCount() == 0)
        return {};
    return readView(std::move(rows), RequestExams::View::ExamList, {"ExamId", "Exam", "Lab#"});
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
