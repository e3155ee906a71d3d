/*
 * Moves the dates of recorded messages by one number of days, measured once from the first header,
 * so the distances between the dates stay the same. Each record is split at the delimiter of the
 * latest header, its date fields are rewritten and the fields are joined again.
 */
#include "AstmDayShift.h"

#include "AstmError.h"

#include <QRegularExpression>

#include <QList>

namespace tessaly::interfaces {

namespace {

// Fields count from 1 with the record type as field 1, so the index in a split record is one less.
constexpr int HeaderDate = 14;

// The fields of each record type that hold a date the import reads.
QList<int> dateFields(char type)
{
    switch (type) {
    case 'H':
        return {HeaderDate};
    case 'O':
        return {7, 8, 23};
    case 'R':
        return {12, 13};
    default:
        return {};
    }
}

// The day a field begins with (YYYYMMDD); invalid when it begins with none.
QDate dayOf(const QByteArray &field)
{
    static const QRegularExpression form(QStringLiteral("^\\d{8}"));
    const QString text = QString::fromLatin1(field.left(8));
    // Eight digits need not be a date: 20240230 matches the pattern but gives an invalid day, and
    // moved() then leaves the field alone.
    return form.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("yyyyMMdd")) : QDate();
}

QByteArray moved(const QByteArray &record, char fieldDelimiter, qint64 days)
{
    QList<QByteArray> fields = record.split(fieldDelimiter);
    for (int number : dateFields(record.at(0))) {
        // A record may stop before its later fields.
        if (number > fields.size())
            continue;
        QByteArray &text = fields[number - 1];
        // Moved by 3 days, 20240105093000 becomes 20240108093000: the first eight characters are
        // replaced and the rest is kept.
        if (const QDate day = dayOf(text); day.isValid())
            text = day.addDays(days).toString(QStringLiteral("yyyyMMdd")).toLatin1() + text.mid(8);
    }
    return fields.join(fieldDelimiter);
}

} // namespace

QList<QByteArray> AstmDayShift::movedTo(const QList<QByteArray> &records, QDate day)
{
    if (records.isEmpty() || !records.first().startsWith('H') || records.first().size() < 2)
        throw AstmError(QStringLiteral("record 1"), QStringLiteral("the input begins with no header record (H), whose "
                                                                   "date the others are moved from"));
    // A header with fewer than 14 fields gives an empty value here, which ends in the refusal
    // below.
    const QDate from = dayOf(records.first().split(records.first().at(1)).value(HeaderDate - 1));
    if (!from.isValid())
        throw AstmError(QStringLiteral("record 1 (H), field 14"),
                        QStringLiteral("the header carries no date (YYYYMMDD) to move the messages from"));
    const qint64 days = from.daysTo(day);
    QList<QByteArray> result;
    char delimiter = records.first().at(1);
    for (const QByteArray &record : records) {
        // Each message's header names its own field delimiter.
        if (record.startsWith('H') && record.size() > 1)
            delimiter = record.at(1);
        // moved() reads the first byte of a record, so an empty one has to go round it.
        result << (record.isEmpty() ? record : moved(record, delimiter, days));
    }
    return result;
}

} // namespace tessaly::interfaces
