#pragma once

#include "tessaly_database_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <cstdint>
#include <utility>
#include <variant>

namespace tessaly::db {

// One value read from or sent to the database. Null is a value of its own,
// distinct from an empty text.
class TESSALY_DATABASE_EXPORT Value
{
public:
    enum class Kind { Null, Integer, Real, Text, DateTime };

    Value() = default; // Null
    Value(int64_t v) : m_value(v) {}
    Value(int v) : m_value(int64_t{v}) {}
    Value(double v) : m_value(v) {}
    Value(const QString &v) : m_value(v) {}
    // Takes the text over: a cell read from the driver is made once.
    Value(QString &&v) : m_value(std::move(v)) {}
    Value(const char *utf8) : m_value(QString::fromUtf8(utf8)) {}
    Value(const QDateTime &v) : m_value(v) {}

    static Value null() { return {}; }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Text form; Null reads as an empty text. A date-time reads in ISO form.
    QString toText() const;
    // The text a Text value holds, where it holds it; null for other kinds.
    const QString *text() const { return std::get_if<QString>(&m_value); }
    // Numeric forms; a text converts when it holds a number. Throws
    // automation error 13 when the value does not convert, 94 for Null.
    double toDouble() const;
    int64_t toInteger() const;
    // A date-time; a text converts when it holds an ISO date or date-time.
    // Throws automation error 13 when it does not convert, 94 for Null.
    QDateTime toDateTime() const;
    // The automation date of toDateTime(), read from a text's date and time
    // without resolving them in the local zone (a local QDateTime costs a
    // look at the system's zone file on every construction). Throws as
    // toDateTime does.
    double toOleDate() const;
    // "yyyy-MM-dd HH:mm:ss", the form toText gives a date-time.
    static QString isoText(const QDateTime &when);
    // yyyy-MM-dd[( |T)HH:mm[:ss[.zzz]]] as a local date-time; nothing for any other text.
    static std::optional<QDateTime> parseIsoDateTime(QStringView text);
    // The same read as a date and a time of day.
    static std::optional<std::pair<QDate, QTime>> parseIsoDateAndTime(QStringView text);

    bool operator==(const Value &other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, int64_t, double, QString, QDateTime> m_value;
};

} // namespace tessaly::db
