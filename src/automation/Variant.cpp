#include "Variant.h"

#include "AutomationError.h"
#include "OleDate.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace tessaly::automation {

namespace {

[[noreturn]] void fail(int number)
{
    throw AutomationError::standard(number);
}

// A text holding a number, read as the user writes numbers first and then as
// a program writes them, blanks around it allowed.
std::optional<double> parseNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Dates are written with a four-digit year so that the text reads back as
// the same date.
QString dateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// The locale's time form with seconds and without a time-zone name.
QString timeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString formatDate(double value)
{
    const QDateTime dateTime = OleDate::toDateTime(value, OleDate::Rounding::Second);
    const QLocale locale;
    const bool hasDate = dateTime.date() != QDate(1899, 12, 30);
    const bool hasTime = dateTime.time() != QTime(0, 0);
    // As automation writes dates: the time alone on the epoch day, the date
    // alone at midnight.
    if (hasDate && hasTime)
        return locale.toString(dateTime.date(), dateFormat(locale)) + QLatin1Char(' ')
            + locale.toString(dateTime.time(), timeFormat(locale));
    if (hasTime)
        return locale.toString(dateTime.time(), timeFormat(locale));
    return locale.toString(dateTime.date(), dateFormat(locale));
}

// A date and time in a text are a wall-clock value, not a moment of the
// local time zone: read as local time, an hour that a change to daylight
// saving time leaves out (02:30 on the last Sunday of March in central
// Europe) would not read at all. Read as a UTC time, every date and time
// reads as written. A form that names its own zone is read as it says.
QDateTime readWallClock(const QLocale &locale, const QString &text, const QString &format)
{
    if (format.contains(QLatin1Char('t')))
        return locale.toDateTime(text, format);
    return locale.toDateTime(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
}

// A year written with two digits reads as automation reads it: 30 to 99 as
// 1930 to 1999, 00 to 29 as 2000 to 2029 (Qt reads them all as 19xx).
QDateTime windowTwoDigitYear(QDateTime dateTime, const QString &format)
{
    const bool twoDigits = format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
    if (twoDigits && dateTime.isValid() && dateTime.date().year() < 1930)
        dateTime = dateTime.addYears(100);
    return dateTime;
}

QDateTime readIsoWallClock(const QString &text)
{
    const QDateTime asWritten = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (asWritten.isValid())
        return asWritten;
    return QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODateWithMs);
}

std::optional<double> parseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QDate epoch(1899, 12, 30);
    const auto valid = [](const QDateTime &d) { return d.isValid() ? std::optional(d) : std::nullopt; };
    std::optional<QDateTime> found;
    for (const QLocale &l : {locale, QLocale::c()}) {
        if (!found)
            found = valid(readWallClock(l, trimmed, dateFormat(l) + QLatin1Char(' ') + timeFormat(l)));
        if (!found) {
            const QString shortFormat = l.dateTimeFormat(QLocale::ShortFormat);
            found = valid(windowTwoDigitYear(readWallClock(l, trimmed, shortFormat), shortFormat));
        }
        if (!found)
            found = valid(readWallClock(l, trimmed, l.dateTimeFormat(QLocale::LongFormat)));
        if (!found && l.toDate(trimmed, dateFormat(l)).isValid())
            found = QDateTime(l.toDate(trimmed, dateFormat(l)), QTime(0, 0));
        if (!found && l.toDate(trimmed, QLocale::ShortFormat).isValid()) {
            const QString shortFormat = l.dateFormat(QLocale::ShortFormat);
            found = windowTwoDigitYear(QDateTime(l.toDate(trimmed, shortFormat), QTime(0, 0)), shortFormat);
        }
        if (!found && l.toTime(trimmed, timeFormat(l)).isValid())
            found = QDateTime(epoch, l.toTime(trimmed, timeFormat(l)));
        if (!found && l.toTime(trimmed, QLocale::ShortFormat).isValid())
            found = QDateTime(epoch, l.toTime(trimmed, QLocale::ShortFormat));
    }
    if (!found)
        found = valid(readIsoWallClock(trimmed));
    if (!found && QDate::fromString(trimmed, Qt::ISODate).isValid())
        found = QDateTime(QDate::fromString(trimmed, Qt::ISODate), QTime(0, 0));
    if (!found)
        return std::nullopt;
    return OleDate::fromDateTime(*found);
}

// Shortest text that reads back as the same double, in the user's notation;
// whole numbers below 10^15 without an exponent, as automation writes them.
QString formatDouble(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return locale.toString(value, 'f', 0);
    return locale.toString(value, 'G', QLocale::FloatingPointShortest);
}

// Automation rounds halves to even when it turns a number into an integer.
template <typename Int>
Int toInteger(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= double(std::numeric_limits<Int>::min()) && rounded <= double(std::numeric_limits<Int>::max())))
        fail(ErrorNumber::Overflow);
    return Int(rounded);
}

} // namespace

QString varTypeName(VarType type)
{
    switch (type) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Missing: return QStringLiteral("Missing");
    case VarType::Bool: return QStringLiteral("Boolean");
    case VarType::Int16: return QStringLiteral("Integer");
    case VarType::Int32: return QStringLiteral("Long");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    case VarType::Object: return QStringLiteral("Object");
    }
    return QStringLiteral("Unknown");
}

Variant::Variant(bool value) : m_type(VarType::Bool), m_value(value) {}
Variant::Variant(int16_t value) : m_type(VarType::Int16), m_value(value) {}
Variant::Variant(int32_t value) : m_type(VarType::Int32), m_value(value) {}
Variant::Variant(double value) : m_type(VarType::Double), m_value(value) {}
Variant::Variant(const QString &value) : m_type(VarType::String), m_value(value) {}
Variant::Variant(const char *utf8) : m_type(VarType::String), m_value(QString::fromUtf8(utf8 ? utf8 : "")) {}
Variant::Variant(std::shared_ptr<IDispatchObject> object) : m_type(VarType::Object), m_value(std::move(object)) {}

Variant Variant::null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::missing()
{
    Variant v;
    v.m_type = VarType::Missing;
    return v;
}

Variant Variant::fromDate(double oleDate)
{
    Variant v(oleDate);
    v.m_type = VarType::Date;
    return v;
}

double Variant::toDouble() const
{
    switch (m_type) {
    case VarType::Empty: return 0.0;
    case VarType::Null: fail(ErrorNumber::InvalidUseOfNull);
    case VarType::Bool: return std::get<bool>(m_value) ? -1.0 : 0.0; // automation's True is -1
    case VarType::Int16: return std::get<int16_t>(m_value);
    case VarType::Int32: return std::get<int32_t>(m_value);
    case VarType::Double:
    case VarType::Date: return std::get<double>(m_value);
    case VarType::String:
        if (const auto number = parseNumber(std::get<QString>(m_value)))
            return *number;
        fail(ErrorNumber::TypeMismatch);
    case VarType::Missing:
    case VarType::Object: break;
    }
    fail(ErrorNumber::TypeMismatch);
}

float Variant::toSingle() const
{
    const double value = toDouble();
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        fail(ErrorNumber::Overflow);
    return static_cast<float>(value);
}

bool Variant::toBool() const
{
    if (m_type == VarType::String) {
        const QString text = std::get<QString>(m_value).trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    if (m_type == VarType::Bool)
        return std::get<bool>(m_value);
    return toDouble() != 0.0;
}

int16_t Variant::toInt16() const
{
    if (m_type == VarType::Int16)
        return std::get<int16_t>(m_value);
    return toInteger<int16_t>(toDouble());
}

int32_t Variant::toInt32() const
{
    if (m_type == VarType::Int32)
        return std::get<int32_t>(m_value);
    return toInteger<int32_t>(toDouble());
}

double Variant::toDate() const
{
    double value = 0.0;
    if (m_type == VarType::String) {
        // A text may name a day automation cannot hold (the year 24, or
        // 10000 and later): out of range like a number that is.
        const QString &text = std::get<QString>(m_value);
        if (const auto date = parseDate(text)) {
            value = *date;
        } else if (const auto number = parseNumber(text)) {
            value = *number;
        } else {
            fail(ErrorNumber::TypeMismatch);
        }
    } else {
        value = toDouble();
    }
    if (!OleDate::isInRange(value))
        fail(ErrorNumber::Overflow);
    return value;
}

QString Variant::toString() const
{
    switch (m_type) {
    case VarType::Empty: return QString();
    case VarType::Null: fail(ErrorNumber::InvalidUseOfNull);
    case VarType::Bool: return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Int16: return QString::number(std::get<int16_t>(m_value));
    case VarType::Int32: return QString::number(std::get<int32_t>(m_value));
    case VarType::Double: return formatDouble(std::get<double>(m_value));
    case VarType::Date: return formatDate(std::get<double>(m_value));
    case VarType::String: return std::get<QString>(m_value);
    case VarType::Missing:
    case VarType::Object: break;
    }
    fail(ErrorNumber::TypeMismatch);
}

std::shared_ptr<IDispatchObject> Variant::toObject() const
{
    if (m_type == VarType::Object)
        return std::get<std::shared_ptr<IDispatchObject>>(m_value);
    if (m_type == VarType::Empty)
        return nullptr;
    fail(m_type == VarType::Null ? ErrorNumber::InvalidUseOfNull : ErrorNumber::TypeMismatch);
}

Variant Variant::convertedTo(VarType type) const
{
    if (type == m_type)
        return *this;
    switch (type) {
    case VarType::Empty: return *this; // "any variant": passed as it is
    case VarType::Null:
        if (isEmpty())
            return null();
        break;
    case VarType::Missing: break;
    case VarType::Bool: return Variant(toBool());
    case VarType::Int16: return Variant(toInt16());
    case VarType::Int32: return Variant(toInt32());
    case VarType::Double: return Variant(toDouble());
    case VarType::Date: return fromDate(toDate());
    case VarType::String: return Variant(toString());
    case VarType::Object: return Variant(toObject());
    }
    fail(isNull() ? ErrorNumber::InvalidUseOfNull : ErrorNumber::TypeMismatch);
}

bool Variant::operator==(const Variant &other) const
{
    return m_type == other.m_type && m_value == other.m_value;
}

} // namespace tessaly::automation
