#include "RequestFill.h"

#include "EntryDates.h"
#include "database/Connection.h"
#include "automation/AutomationError.h"
#include "database/LabContract.h"
#include "database/Recordset.h"

namespace tessaly::resultentry {

namespace lab = db::LabContract;

namespace {

// A sample's date is a calendar date: read from the stored text as it
// stands, without the local date-time toDateTime makes (every local
// date-time looks at the system's zone file). Any other value, or a text in
// no form read here, converts as toDateTime converts it (and fails as it
// fails).
QDate sampleDate(const db::Value &value)
{
    if (const QString *stored = value.text()) {
        if (const auto parts = db::Value::parseIsoDateAndTime(QStringView(*stored).trimmed()))
            return parts->first;
    }
    return value.toDateTime().date();
}

std::optional<FoundSample> firstSample(const db::Recordset &rows, const QString &dateColumn,
                                       const QString &numberColumn)
{
    if (rows.recordCount() == 0)
        return std::nullopt;
    FoundSample sample;
    const db::Value &date = rows.field(dateColumn);
    if (!date.isNull())
        sample.date = sampleDate(date);
    sample.sampleNum = rows.field(numberColumn).toText();
    return sample;
}

// The index of a column every row is read from; a result without it throws
// what a read of the column by name throws (3265).
int requiredColumn(const db::Recordset &rows, const char *column)
{
    const int index = rows.columnIndex(QLatin1StringView(column));
    if (index < 0)
        rows.field(QString::fromLatin1(column));
    return index;
}

// The index of a column the laboratory may leave out; -1 when it does.
int optionalColumn(const db::Recordset &rows, const char *column)
{
    return rows.columnIndex(QLatin1StringView(column));
}

// A cell's text, Null read as empty; no column, no text.
QString textAt(const QList<db::Value> &row, int column)
{
    return column < 0 ? QString() : row.at(column).toText();
}

// A text column the laboratory returns, its Null read as empty text.
std::optional<QString> returnedText(const QList<db::Value> &row, int column)
{
    if (column < 0)
        return std::nullopt;
    return row.at(column).toText();
}

std::optional<int> optionalInteger(const QList<db::Value> &row, int column)
{
    if (column < 0 || row.at(column).isNull())
        return std::nullopt;
    bool ok = false;
    const int number = row.at(column).toText().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The date-times of one column of the rows, each distinct text read once:
// the rows of a save all hold that save's dates, and every local date-time
// looks at the system's zone file. A column the laboratory does not return,
// a Null, or a text in no form the engine reads back gives none.
class DateTimeColumn
{
public:
    explicit DateTimeColumn(int column) : m_column(column) {}

    std::optional<QDateTime> read(const QList<db::Value> &row)
    {
        if (m_column < 0)
            return std::nullopt;
        const db::Value &value = row.at(m_column);
        const QString *stored = value.text();
        if (!stored)
            return convert(value);
        if (!m_read || *stored != m_text) {
            m_text = *stored;
            m_dateTime = convert(value);
            m_read = true;
        }
        return m_dateTime;
    }

private:
    static std::optional<QDateTime> convert(const db::Value &value)
    {
        if (value.isNull())
            return std::nullopt;
        try {
            return value.toDateTime();
        } catch (const automation::AutomationError &) {
            return std::nullopt; // a text in no form the engine reads back
        }
    }

    int m_column;
    bool m_read = false;
    QString m_text;
    std::optional<QDateTime> m_dateTime;
};

// The columns of Lab_GetResultWithCutOff, found once for all its rows.
struct CutOffColumns
{
    explicit CutOffColumns(const db::Recordset &rows)
        : itemId(requiredColumn(rows, "ItemID"))
        , examName(requiredColumn(rows, "ExamName"))
        , requestNum(requiredColumn(rows, "RequestNum"))
        , value(requiredColumn(rows, "PatientValue"))
        , cutOff(requiredColumn(rows, "CutOffValue"))
        , result(requiredColumn(rows, "result"))
        , rowNumber(optionalColumn(rows, "RowNumber"))
        , remarks(optionalColumn(rows, "Remarks"))
        , accessionNum(optionalColumn(rows, "AccessionNum"))
        , submitted(optionalColumn(rows, "DateSubmitted"))
        , lraLogged(optionalColumn(rows, "LRALogged"))
        , flag(optionalColumn(rows, "Flag"))
    {}

    int itemId;
    int examName;
    int requestNum;
    int value;
    int cutOff;
    int result;
    int rowNumber;
    int remarks;
    int accessionNum;
    int submitted;
    int lraLogged;
    int flag;
};

// Each recorded row read once into the grid's row, the exam list's row and
// the row as the laboratory holds it; the texts are the result's own,
// shared, not copied.
RequestExams cutOffView(const db::Recordset &rows)
{
    const CutOffColumns columns(rows);
    DateTimeColumn submitted(columns.submitted);
    DateTimeColumn lraLogged(columns.lraLogged);
    RequestExams exams;
    exams.view = RequestExams::View::CutOff;
    exams.rows.reserve(rows.recordCount());
    exams.exams.reserve(rows.recordCount());
    exams.saved.reserve(rows.recordCount());
    for (const QList<db::Value> &cells : rows.rows()) {
        RequestRow row;
        row.itemId = textAt(cells, columns.itemId);
        row.examName = textAt(cells, columns.examName);
        row.requestNum = textAt(cells, columns.requestNum);
        row.value = textAt(cells, columns.value);
        row.cutOff = textAt(cells, columns.cutOff);
        row.result = textAt(cells, columns.result);

        SavedRow saved;
        saved.rowNumber = optionalInteger(cells, columns.rowNumber);
        saved.requestNum = row.requestNum.trimmed();
        saved.itemId = row.itemId.trimmed();
        saved.examName = row.examName;
        saved.value = row.value;
        saved.cutOff = row.cutOff;
        saved.result = row.result;
        saved.remarks = returnedText(cells, columns.remarks);
        saved.accessionNum = returnedText(cells, columns.accessionNum);
        saved.submitted = submitted.read(cells);
        saved.lraLogged = lraLogged.read(cells);

        if (columns.flag >= 0)
            exams.analyserFlags.insert(saved.itemId, textAt(cells, columns.flag));
        exams.exams.append({row.itemId, row.examName, row.requestNum});
        exams.rows.append(std::move(row));
        exams.saved.append(std::move(saved));
    }
    // The entry values are those of the first row.
    if (!exams.saved.isEmpty()) {
        const SavedRow &first = exams.saved.constFirst();
        exams.recorded = {first.accessionNum, first.submitted, first.lraLogged, first.remarks};
    }
    return exams;
}

RequestExams examListView(const db::Recordset &rows)
{
    if (rows.recordCount() == 0)
        return {};
    const int itemId = requiredColumn(rows, "ExamId");
    const int examName = requiredColumn(rows, "Exam");
    const int requestNum = requiredColumn(rows, "Lab#");
    RequestExams exams;
    exams.view = RequestExams::View::ExamList;
    exams.rows.reserve(rows.recordCount());
    exams.exams.reserve(rows.recordCount());
    for (const QList<db::Value> &cells : rows.rows()) {
        RequestRow row;
        row.itemId = textAt(cells, itemId);
        row.examName = textAt(cells, examName);
        row.requestNum = textAt(cells, requestNum);
        exams.exams.append({row.itemId, row.examName, row.requestNum});
        exams.rows.append(std::move(row));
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
    const QString date = sample && sample->date ? EntryDates::monthFirst(*sample->date) : QString();
    const QString number = sample ? sample->sampleNum : QString();
    return lab::instrumentAxsymSample(conn, QStringLiteral("3"), date, instrumentId.trimmed(), number,
                                      QString());
}

RequestExams RequestFill::loadExams(db::Connection &conn, const QString &requestNum, int entryMode)
{
    const db::Recordset recorded = lab::resultWithCutOff(conn, requestNum);
    if (recorded.recordCount() > 0)
        return cutOffView(recorded);
    return examListView(lab::formMakerFillExams(conn, requestNum, QString::number(entryMode)));
}

} // namespace tessaly::resultentry
