/*
 * Cuts a list of records into messages and turns each into results. split() only groups and never
 * refuses; results() does the checking and throws at the first fault, so a caller gets all results
 * of a message or none. It walks the records in order, and header, patient and order records leave
 * what they say in a Context, from which resultOf() completes each result record. A result
 * therefore depends on the records before it, and their order matters.
 */
#include "AstmMessageParser.h"

#include "AstmDelimiters.h"
#include "AstmError.h"
#include "AstmRecord.h"

#include <QRegularExpression>

#include <optional>

namespace tessaly::interfaces {

namespace {

// The fields the import reads, numbered as the standard numbers them.
namespace Field {
constexpr int Sequence = 2;
constexpr int HeaderSender = 5;
constexpr int HeaderDate = 14;
constexpr int PatientName = 6;
constexpr int OrderSpecimen = 3;
constexpr int OrderInstrumentSpecimen = 4;
constexpr int OrderRequested = 7;
constexpr int OrderCollected = 8;
constexpr int OrderUserField = 19;
constexpr int OrderReported = 23;
constexpr int ResultTest = 3;
constexpr int ResultValue = 4;
constexpr int ResultUnit = 5;
constexpr int ResultRange = 6;
constexpr int ResultFlag = 7;
constexpr int ResultOperator = 11;
constexpr int ResultStarted = 12;
constexpr int ResultCompleted = 13;
constexpr int ResultInstrument = 14;
constexpr int TerminationCode = 3;
} // namespace Field

// YYYYMMDD, YYYYMMDDHHMM or YYYYMMDDHHMMSS; empty stays empty.
std::optional<QDateTime> dateTimeOf(const AstmRecord &record, int field)
{
    // An empty field gives nullopt, which lets the caller fall back on another date; a text that
    // is there but wrong throws.
    const QString text = record.component(field, 1).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^\\d{8}(\\d{4}(\\d{2})?)?$"));
    // The length picks the format, and a length that fits none falls to the longest one. That does
    // no harm, because the pattern must match before anything is parsed: ten digits leave the date
    // invalid and are refused. So is 20240230, which fits the pattern but names no real day.
    const QString format = text.size() == 8 ? QStringLiteral("yyyyMMdd")
                         : text.size() == 12 ? QStringLiteral("yyyyMMddHHmm")
                                             : QStringLiteral("yyyyMMddHHmmss");
    QDateTime when;
    if (form.match(text).hasMatch()) {
        // A date without a time becomes midnight of that day.
        if (text.size() == 8)
            when = QDateTime(QDate::fromString(text, format), QTime(0, 0));
        else
            when = QDateTime::fromString(text, format);
    }
    if (!when.isValid())
        throw AstmError(record.where(field), QStringLiteral("\"%1\" is no date and time (YYYYMMDDHHMMSS)").arg(text));
    return when;
}

// Checks the form only, one to nine digits; the number is not compared with those of earlier
// records.
void requireSequence(const AstmRecord &record)
{
    const QString text = record.component(Field::Sequence, 1).trimmed();
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    if (!digits.match(text).hasMatch())
        throw AstmError(record.where(Field::Sequence),
                        QStringLiteral("the sequence number is \"%1\", not a whole number").arg(text));
}

// What the records before a result say about it.
struct Context
{
    QString headerInstrument;
    std::optional<QDateTime> headerDate;
    QString patientName;
    QString sampleNum;
    QString orderReference;
    std::optional<QDateTime> orderDate;
    // True from an order record until the next patient record. sampleNum keeps its old text across
    // a patient record, so this flag is what keeps a result from being filed under the previous
    // patient's sample.
    bool inOrder = false;
};

AstmResult resultOf(const AstmRecord &r, const Context &context, const QString &instrument)
{
    if (!context.inOrder)
        throw AstmError(r.where(), QStringLiteral("a result record comes before any order record (O), so it belongs to "
                                                  "no sample"));
    AstmResult result;
    result.record = r.number();
    result.sampleNum = context.sampleNum;
    result.patientName = context.patientName;
    // The universal test identifier's local part (components 4 on) names
    // the test; an analyser with no universal part puts it first. It is
    // kept with its blanks, as the laboratory's exams name it.
    const QStringList test = r.components(Field::ResultTest);
    // The index counts from 0, so 3 is component 4. With "^^^687^1^A12" (^ between components) the
    // test is 687, the dilution 1 and the lot A12. Blank components are skipped first, and
    // dilution and lot are then taken relative to the component found.
    qsizetype local = 3;
    while (local < test.size() && test[local].trimmed().isEmpty())
        ++local;
    if (local < test.size()) {
        result.itemId = test[local];
        // The manufacturer's components after the local code: the
        // dilution the test ran at, then the reagent lot.
        result.dilution = test.value(local + 1).trimmed();
        // value() gives an empty string past the end of the list, so missing components need no
        // check of their own.
        result.reagentLot = test.value(local + 2).trimmed();
    } else {
        // Reached when nothing stands at component 4 or later, as in a field holding just "GLU",
        // which then is the test.
        result.itemId = r.firstNonBlankComponent(Field::ResultTest, 1);
    }
    if (result.itemId.isEmpty())
        throw AstmError(r.where(Field::ResultTest), QStringLiteral("the result names no test"));
    result.testName = r.component(Field::ResultTest, 2).trimmed();
    result.orderReference = context.orderReference;
    result.value = r.component(Field::ResultValue, 1).trimmed();
    result.unit = r.component(Field::ResultUnit, 1).trimmed();
    result.referenceRange = r.components(Field::ResultRange).join(QLatin1Char(' ')).trimmed();
    result.flag = r.component(Field::ResultFlag, 1).trimmed();
    result.operatorId = r.component(Field::ResultOperator, 1).trimmed();
    std::optional<QDateTime> when = dateTimeOf(r, Field::ResultCompleted);
    // The start date is read even when the completion date is present, because the initialiser
    // runs before the condition: a malformed start date refuses the message either way. From here
    // the date falls back from completion to start, then order, then header.
    if (const std::optional<QDateTime> started = dateTimeOf(r, Field::ResultStarted); !when)
        when = started;
    if (!when)
        when = context.orderDate;
    if (!when)
        when = context.headerDate;
    if (!when)
        throw AstmError(r.where(Field::ResultCompleted),
                        QStringLiteral("the result has no date: neither it (fields 12 and 13), nor its order (fields 7, "
                                       "8 and 23), nor the header (field 14) says when it was measured"));
    result.resultDate = *when;
    // The caller's name wins; the two fallbacks below apply only while the name is still empty.
    result.instrument = instrument;
    // The header names the analyser; a result's own instrument field often
    // names only a module of it, so it counts when the header names none.
    if (result.instrument.isEmpty())
        result.instrument = context.headerInstrument;
    if (result.instrument.isEmpty())
        result.instrument = r.component(Field::ResultInstrument, 1).trimmed();
    if (result.instrument.isEmpty())
        throw AstmError(r.where(Field::ResultInstrument), QStringLiteral("no analyser is named, neither by the header's "
                                                                         "sender (field 5) nor by the result (field 14)"));
    return result;
}

} // namespace

// With records X, H, P, L, Y, H, L the result is four messages, beginning at records 1, 2, 5 and
// 6; those of X and Y have no header and are refused by results().
QList<AstmMessage> AstmMessageParser::split(const QList<QByteArray> &records)
{
    QList<AstmMessage> messages;
    bool open = false;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QByteArray &record = records[i];
        // A header opens a new message even when the current one has no terminator; the cut-off
        // one is then refused alone and does not spoil its successor.
        if (!open || record.startsWith('H')) {
            messages << AstmMessage{int(messages.size()) + 1, int(i) + 1, {}};
            open = true;
        }
        messages.last().records << record;
        // A terminator closes only a message that began with a header. Stray records thus stay
        // together in one message up to the next header, even if an L is among them.
        if (record.startsWith('L') && messages.last().records.first().startsWith('H'))
            open = false;
    }
    return messages;
}

QList<AstmResult> AstmMessageParser::results(const AstmMessage &message, const QString &instrument)
{
    if (message.records.isEmpty())
        throw AstmError(QStringLiteral("message %1").arg(message.number), QStringLiteral("it holds no record"));
    if (!message.records.first().startsWith('H'))
        throw AstmError(QStringLiteral("record %1").arg(message.firstRecord),
                        QStringLiteral("a message begins with a header record (H)"));
    // The delimiters have to come from the header before any record can be taken apart, the header
    // itself included.
    const AstmDelimiters delimiters = AstmDelimiters::fromHeader(message.records.first(), message.firstRecord);
    QList<AstmResult> results;
    Context context;
    bool terminated = false;
    for (qsizetype i = 0; i < message.records.size(); ++i) {
        // Records are numbered by their place in the whole input, so that errors point there: the
        // third record of a message starting at record 8 is record 10.
        const AstmRecord r(message.records[i], message.firstRecord + int(i), delimiters);
        // split() does not produce a record after the terminator, nor a second header; this check
        // and the one under 'H' hold for messages put together in another way.
        if (terminated)
            throw AstmError(r.where(), QStringLiteral("a record after the terminator record (L)"));
        switch (r.type()) {
        case 'H':
            if (i > 0)
                throw AstmError(r.where(), QStringLiteral("a second header record inside one message"));
            context.headerInstrument = r.component(Field::HeaderSender, 1).trimmed();
            context.headerDate = dateTimeOf(r, Field::HeaderDate);
            break;
        case 'P':
            requireSequence(r);
            context.patientName = r.components(Field::PatientName).join(QLatin1Char(' ')).simplified();
            // A new patient needs an order of its own before any result is accepted.
            context.inOrder = false;
            break;
        case 'O':
            requireSequence(r);
            // The specimen field comes first, the instrument's specimen field only when that one
            // is blank.
            context.sampleNum = r.firstNonBlankComponent(Field::OrderSpecimen).trimmed();
            if (context.sampleNum.isEmpty())
                context.sampleNum = r.firstNonBlankComponent(Field::OrderInstrumentSpecimen).trimmed();
            if (context.sampleNum.isEmpty())
                throw AstmError(r.where(Field::OrderSpecimen),
                                QStringLiteral("the order names no specimen (fields 3 and 4 are empty)"));
            // User field 1 carries what the laboratory sent with the order
            // back to it: the order reference of its worklist.
            context.orderReference = r.component(Field::OrderUserField, 1).trimmed();
            context.orderDate = std::nullopt;
            // The first date found wins, in the order reported, collected, requested. The loop
            // does not stop there, so the remaining fields are still checked and a malformed one
            // refuses the message.
            for (int field : {Field::OrderReported, Field::OrderCollected, Field::OrderRequested})
                if (const std::optional<QDateTime> when = dateTimeOf(r, field); when && !context.orderDate)
                    context.orderDate = when;
            context.inOrder = true;
            break;
        case 'R':
            requireSequence(r);
            // Trimmed so that a name of blanks counts as none and the header's sender is used.
            results << resultOf(r, context, instrument.trimmed());
            break;
        case 'L': {
            const QString code = r.component(Field::TerminationCode, 1).trimmed();
            // Only these three codes refuse the message; another code, or none, ends it normally.
            if (code == QLatin1String("T") || code == QLatin1String("E") || code == QLatin1String("R"))
                throw AstmError(r.where(Field::TerminationCode),
                                QStringLiteral("the message ends with termination code %1: %2, so it is not taken")
                                    .arg(code, code == QLatin1String("T")   ? QStringLiteral("the sender aborted")
                                               : code == QLatin1String("R") ? QStringLiteral("the receiver asked to abort")
                                                                            : QStringLiteral("an unknown system error")));
            terminated = true;
            break;
        }
        // Accepted without reading their fields, and the context stays as it was, so a comment
        // between an order and its results changes nothing.
        case 'C':
        case 'M':
        case 'S':
        case 'Q':
            break;
        default:
            throw AstmError(r.where(), QStringLiteral("\"%1\" is no record type of the standard (H, P, O, R, C, M, S, "
                                                      "Q, L)")
                                           .arg(QChar::fromLatin1(r.type())));
        }
    }
    // The number given is that of the last record present: a message of 5 records starting at
    // record 8 is reported at record 12.
    if (!terminated)
        throw AstmError(QStringLiteral("record %1").arg(message.firstRecord + message.records.size() - 1),
                        QStringLiteral("the message ends without its terminator record (L): it is cut off"));
    return results;
}

} // namespace tessaly::interfaces
