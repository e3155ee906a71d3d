/*
 * Turns analyser input into database rows: bytes are cut into records, records into messages, and
 * each message is parsed whole before its results are written. Every message yields one Outcome,
 * which holds either the parser's refusal or the counts of results written and results already
 * present. The SQL texts are built for the connection's dialect by the free functions at the top,
 * and their placeholders are filled by position, so a column moved there must move in the argument
 * lists of exists(), orderReference() and insert() too.
 */
#include "AstmImport.h"

#include "AstmFrameReader.h"

#include "database/Connection.h"

namespace tessaly::interfaces {

namespace {

QString table(const db::Dialect &dialect)
{
    return dialect.qualifiedName(QStringLiteral("Laboratory"), QStringLiteral("tbLabInstrumentDLResult"));
}

QString existsStatement(const db::Dialect &dialect)
{
    return dialect.selectFirstRow(QStringLiteral("1"), table(dialect),
                                  QStringLiteral("InstrumentID = ? AND SampleNum = ? AND ItemID = ? AND ResultDate = ?"));
}

QString insertStatement(const db::Dialect &dialect)
{
    return QStringLiteral("INSERT INTO %1 (InstrumentID, SampleNum, ResultDate, PatientName, RefNum, ItemID, TestName, "
                          "result, Unit, Flag, ReferenceRange, Dilution, ReagentLot, Operator) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .arg(table(dialect));
}

// The stored sample number is trimmed because the parser hands over a trimmed one. The ordering
// decides which row wins when a sample has several of the same day: the lowest WorkListID.
QString worklistStatement(const db::Dialect &dialect)
{
    return QStringLiteral("SELECT refnum, orderdate FROM %1 WHERE InstrumentID = ? AND trim(SampleNumber) = ? "
                          "ORDER BY WorkListID")
        .arg(dialect.qualifiedName(QStringLiteral("Laboratory"), QStringLiteral("tbLabInstrumentHemaWorkList")));
}

// insert() uses this for the optional texts; value, unit, flag and reference range are bound as
// they are, even when empty.
db::Value textOrNull(const QString &text) { return text.isEmpty() ? db::Value() : db::Value(text); }

} // namespace

// The connection is kept by reference and must outlive this object.
AstmImport::AstmImport(db::Connection &connection, QString instrument)
    : m_connection(connection), m_instrument(std::move(instrument))
{
}

QList<AstmImport::Outcome> AstmImport::importInput(QByteArrayView input)
{
    return importRecords(AstmFrameReader::records(input));
}

QList<AstmImport::Outcome> AstmImport::importRecords(const QList<QByteArray> &records)
{
    QList<Outcome> outcomes;
    // A refused message only adds its outcome and the loop goes on. A database exception leaves
    // the loop: messages committed before it stay written, but their outcomes are not returned.
    for (const AstmMessage &message : AstmMessageParser::split(records))
        outcomes << importMessage(message);
    return outcomes;
}

AstmImport::Outcome AstmImport::importMessage(const AstmMessage &message)
{
    Outcome outcome;
    outcome.message = message.number;
    outcome.firstRecord = message.firstRecord;
    QList<AstmResult> results;
    // Parsing is finished before the transaction opens, so an error in the last record still keeps
    // the first result from being written.
    try {
        results = AstmMessageParser::results(message, m_instrument);
    } catch (const AstmError &e) {
        outcome.refusal = e;
        return outcome;
    }
    db::Transaction transaction(m_connection);
    for (const AstmResult &result : results) {
        if (!outcome.samples.contains(result.sampleNum))
            outcome.samples << result.sampleNum;
        outcome.instrument = result.instrument;
        // The check runs inside the transaction and so sees rows this message has just inserted: a
        // result that occurs twice in one message is written once and counted once as already
        // there.
        if (exists(result)) {
            ++outcome.alreadyThere;
            continue;
        }
        insert(result);
        ++outcome.written;
    }
    transaction.commit();
    return outcome;
}

bool AstmImport::exists(const AstmResult &result)
{
    return !m_connection
                .execute(m_connection.dialect().statement(&existsStatement),
                         {result.instrument, result.sampleNum, result.itemId, result.resultDate})
                .eof();
}

QString AstmImport::orderReference(const AstmResult &result)
{
    if (!result.orderReference.isEmpty())
        return result.orderReference;
    // The analyser's worklist row of the sample on the result's day, as the
    // laboratory's own download links a run to its order: compared by day
    // here, so that a date column and a date text read alike.
    db::Recordset rows = m_connection.execute(m_connection.dialect().statement(&worklistStatement),
                                              {result.instrument, result.sampleNum});
    // For example, the day 2024-03-15 matches a column read as "2024-03-15" and one read as
    // "2024-03-15T08:30:00", since only the first ten characters are compared.
    const QString day = result.resultDate.date().toString(Qt::ISODate);
    for (; !rows.eof(); rows.moveNext()) {
        const QString refnum = rows.field(0).toText().trimmed();
        // Rows with a blank reference are passed over, so a later row of the same day can still
        // supply one.
        if (!refnum.isEmpty() && rows.field(1).toText().left(10) == day)
            return refnum;
    }
    return {};
}

void AstmImport::insert(const AstmResult &result)
{
    m_connection.execute(m_connection.dialect().statement(&insertStatement),
                         {result.instrument, result.sampleNum, result.resultDate, textOrNull(result.patientName),
                          textOrNull(orderReference(result)), result.itemId, textOrNull(result.testName), result.value,
                          result.unit, result.flag, result.referenceRange, textOrNull(result.dilution),
                          textOrNull(result.reagentLot), textOrNull(result.operatorId)});
}

QString AstmImport::describe(const Outcome &outcome)
{
    const QString message = QStringLiteral("Message %1 (record %2)").arg(outcome.message).arg(outcome.firstRecord);
    if (outcome.refusal)
        return QStringLiteral("%1 refused, nothing of it written: %2").arg(message, outcome.refusal->message());
    // Both counts are zero when the message was accepted but held no result record; sample and
    // instrument are empty then, so the longer text below would have gaps.
    if (outcome.written + outcome.alreadyThere == 0)
        return QStringLiteral("%1 carries no result").arg(message);
    return QStringLiteral("%1: %2 result(s) of sample %3 from %4 written, %5 there already")
        .arg(message)
        .arg(outcome.written)
        .arg(outcome.samples.join(QStringLiteral(", ")), outcome.instrument)
        .arg(outcome.alreadyThere);
}

} // namespace tessaly::interfaces
