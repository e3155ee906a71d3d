#include "EntryDates.h"

#include <cmath>

namespace tessaly::resultentry {

QDate EntryDates::pickerDate(const QDateTime &value)
{
    return value.date();
}

QTime EntryDates::pickerTime(const QDateTime &value, bool withSeconds)
{
    const QTime time = value.time();
    return QTime(time.hour(), time.minute(), withSeconds ? time.second() : 0);
}

QDateTime EntryDates::combine(const QDate &date, const QTime &time)
{
    return QDateTime(date, QTime(time.hour(), time.minute(), 0));
}

QString EntryDates::monthFirst(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

namespace {
const QDate OleEpoch(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;
} // namespace

QDateTime EntryDates::fromOleDate(double value)
{
    // Before the epoch the whole days count backwards while the fraction
    // still counts forwards from midnight.
    const double days = std::trunc(value);
    const double fraction = std::abs(value - days);
    const qint64 ms = qRound64(fraction * MsPerDay);
    return QDateTime(OleEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

double EntryDates::toOleDate(const QDateTime &value)
{
    const qint64 days = OleEpoch.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / MsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace tessaly::resultentry
