#pragma once

#include "tessaly_component_export.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tessaly::db {
class Connection;
}

namespace tessaly::component {

// The settings of the laboratory as a whole (tbLabSetting), which the
// supervisor switches with `tessaly-host lab set` rather than with SQL. Each
// known setting is on or off; the laboratory stores on as "Y" and off as "N",
// the form its own triggers read.
class TESSALY_COMPONENT_EXPORT LaboratorySettings
{
public:
    struct Setting
    {
        QString name;        // as the laboratory spells it: "FourEyesRule"
        QString description; // what "on" does
    };

    // A setting name or value that is not known; the message says what is.
    class Refused : public std::runtime_error
    {
    public:
        explicit Refused(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
        const QString &message() const { return m_message; }

    private:
        QString m_message;
    };

    static const QList<Setting> &known();
    // The known setting `name` names, ignoring case and surrounding blanks.
    static std::optional<Setting> find(const QString &name);

    // "on" or "off" as the laboratory of `conn` holds `name` (a missing row is off).
    static QString read(db::Connection &conn, const QString &name);
    // Switches `name` on or off; `value` reads "on" or "off" (ignoring case).
    // Refuses an unknown setting or value before anything is written.
    static Setting write(db::Connection &conn, const QString &name, const QString &value);

private:
    static Setting required(const QString &name);
};

} // namespace tessaly::component
