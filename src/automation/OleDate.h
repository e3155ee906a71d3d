#pragma once

#include "tessaly_automation_export.h"

#include <QDateTime>

namespace tessaly::automation {

// Automation dates: days since 30 December 1899 as a double, the time of day
// as the fraction. Before that day the whole part counts the days backwards
// while the fraction still is the (positive) time of day, so -1.25 is
// 29 December 1899, 06:00. Date-times are local wall-clock values; nothing is
// converted between time zones.
class TESSALY_AUTOMATION_EXPORT OleDate
{
public:
    enum class Rounding { Millisecond, Second };

    // The range automation accepts, both ends excluded: every time of
    // 1 January 100 (-657434.x) up to the end of 31 December 9999.
    static constexpr double LowerLimit = -657435.0;
    static constexpr double UpperLimit = 2958466.0;

    // Throws AutomationError 13 for a date-time without a valid date or time.
    // A local time in the hour a change to daylight saving time skips, which
    // Qt calls invalid, converts like any other.
    static double fromDateTime(const QDateTime &value);
    // The same from a date and a time of day, with no zone to resolve.
    static double fromDateAndTime(QDate date, QTime time);
    // Throws AutomationError 6 for a value not strictly between LowerLimit and UpperLimit.
    // A value in the hour a change to daylight saving time skips gives a
    // date-time Qt calls invalid whose date() and time() are the value's.
    static QDateTime toDateTime(double value, Rounding rounding = Rounding::Millisecond);

    static bool isInRange(double value);
};

} // namespace tessaly::automation
