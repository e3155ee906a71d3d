#include "OleDate.h"

#include "AutomationError.h"

#include <cmath>

namespace tessaly::automation {

namespace {

const QDate Epoch(1899, 12, 30);
constexpr qint64 MsecsPerDay = 86400000;

} // namespace

bool OleDate::isInRange(double value)
{
    return std::isfinite(value) && value > LowerLimit && value < UpperLimit;
}

double OleDate::fromDateTime(const QDateTime &value)
{
    // The date and time are what counts, not whether the local zone has such
    // a moment: Qt calls a local time in the hour a change to daylight
    // saving time skips invalid, but keeps its date and time.
    return fromDateAndTime(value.date(), value.time());
}

double OleDate::fromDateAndTime(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        throw AutomationError::standard(ErrorNumber::TypeMismatch);
    const double days = double(Epoch.daysTo(date));
    const double fraction = double(time.msecsSinceStartOfDay()) / double(MsecsPerDay);
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime OleDate::toDateTime(double value, Rounding rounding)
{
    if (!isInRange(value))
        throw AutomationError::standard(ErrorNumber::Overflow);
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    const qint64 unit = rounding == Rounding::Second ? 1000 : 1;
    qint64 msecs = std::llround(fraction * double(MsecsPerDay) / double(unit)) * unit;
    QDate date = Epoch.addDays(qint64(whole));
    // A time that rounds up to midnight is the start of the following day,
    // also before the epoch (where the fraction still runs forwards in time).
    if (msecs >= MsecsPerDay) {
        msecs -= MsecsPerDay;
        date = date.addDays(1);
    }
    if (date.year() > 9999) { // the last moment of 9999 does not round into year 10000
        date = QDate(9999, 12, 31);
        msecs = MsecsPerDay - unit;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

} // namespace tessaly::automation
