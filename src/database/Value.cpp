#include "Value.h"

#include "automation/AutomationError.h"
#include "automation/OleDate.h"

#include <QLocale>
#include <QTimeZone>

#include <cfenv>
#include <cmath>
#include <limits>

namespace tessaly::db {

namespace {

using automation::AutomationError;
namespace ErrorNumber = automation::ErrorNumber;

const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

[[noreturn]] void typeMismatch() { throw AutomationError::standard(ErrorNumber::TypeMismatch); }
[[noreturn]] void invalidUseOfNull() { throw AutomationError::standard(ErrorNumber::InvalidUseOfNull); }

std::optional<double> textToDouble(const QString &text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int64_t roundToInteger(double v)
{
    // Automation rounds halves to even.
    const double rounded = std::nearbyint(v);
    if (!(rounded >= double(std::numeric_limits<int64_t>::min())
          && rounded < double(std::numeric_limits<int64_t>::max())))
        throw AutomationError::standard(ErrorNumber::Overflow);
    return int64_t(rounded);
}

} // namespace

QString Value::toText() const
{
    switch (kind()) {
    case Kind::Null:
        return QString();
    case Kind::Integer:
        return QString::number(std::get<int64_t>(m_value));
    case Kind::Real:
        return QString::number(std::get<double>(m_value), 'g', QLocale::FloatingPointShortest);
    case Kind::Text:
        return std::get<QString>(m_value);
    case Kind::DateTime:
        return std::get<QDateTime>(m_value).toString(DateTimeFormat);
    }
    return QString();
}

double Value::toDouble() const
{
    switch (kind()) {
    case Kind::Null:
        invalidUseOfNull();
    case Kind::Integer:
        return double(std::get<int64_t>(m_value));
    case Kind::Real:
        return std::get<double>(m_value);
    case Kind::Text:
        if (const auto v = textToDouble(std::get<QString>(m_value)))
            return *v;
        typeMismatch();
    case Kind::DateTime:
        return automation::OleDate::fromDateTime(std::get<QDateTime>(m_value));
    }
    typeMismatch();
}

int64_t Value::toInteger() const
{
    switch (kind()) {
    case Kind::Null:
        invalidUseOfNull();
    case Kind::Integer:
        return std::get<int64_t>(m_value);
    case Kind::Text: {
        const QString text = std::get<QString>(m_value).trimmed();
        bool ok = false;
        const qlonglong exact = text.toLongLong(&ok);
        if (ok)
            return exact;
        if (const auto v = textToDouble(text))
            return roundToInteger(*v);
        typeMismatch();
    }
    case Kind::Real:
    case Kind::DateTime:
        return roundToInteger(toDouble());
    }
    typeMismatch();
}

QDateTime Value::toDateTime() const
{
    switch (kind()) {
    case Kind::Null:
        invalidUseOfNull();
    case Kind::DateTime:
        return std::get<QDateTime>(m_value);
    case Kind::Integer:
    case Kind::Real:
        try {
            return automation::OleDate::toDateTime(toDouble());
        } catch (const AutomationError &) {
            typeMismatch(); // a number too large for a date does not convert
        }
    case Kind::Text: {
        const QString text = std::get<QString>(m_value).trimmed();
        for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                   "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm"}) {
            const QDateTime v = QDateTime::fromString(text, QLatin1String(format));
            if (v.isValid())
                return v;
        }
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        typeMismatch();
    }
    }
    typeMismatch();
}

} // namespace tessaly::db
