#pragma once

#include "tessaly_component_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::db {
class Connection;
}

namespace tessaly::component {

struct PatientContext;

// One delivery of a request's report to a recipient (tbLabReportDelivery):
// the fax export or e-mail hand-off (a PDF in the fax folder, which the
// hospital's sender takes on), a print, or a sender's confirmation. A report
// counts as delivered only when a recipient has it: a print the printer took
// or a delivery a sender confirmed; a file waiting in the fax folder has been
// handed over, not delivered, and a failure is never either.
class TESSALY_COMPONENT_EXPORT ReportDelivery
{
public:
    static inline const QString Fax = QStringLiteral("FAX");
    static inline const QString Email = QStringLiteral("EMAIL");
    static inline const QString Print = QStringLiteral("PRINT");

    static inline const QString Delivered = QStringLiteral("DELIVERED");
    static inline const QString Printed = QStringLiteral("PRINTED");
    static inline const QString HandedOver = QStringLiteral("HANDED OVER");
    static inline const QString Failed = QStringLiteral("FAILED");

    struct Attempt
    {
        QString requestNum;
        QString channel;
        QString recipient;
        QDateTime when;
        QString outcome;
        QString detail;
        QString employeeCode;

        bool reachedRecipient() const;
        QString line() const;
    };

    static bool isKept(db::Connection &conn);
    // Records one attempt; a laboratory without the table records nothing.
    static void record(db::Connection &conn, const Attempt &attempt);
    static QList<Attempt> ofRequest(db::Connection &conn, const QString &requestNum);

    // Whom a report of the request goes to: its doctor, else its physician,
    // else its ward; with the address of the channel when one is given
    // ("DR. OMAR HADDAD <dr.haddad@clinic.example>", "... (fax +1 555 0199)").
    static QString recipientOf(const PatientContext &context, const QString &requestNum,
                               const QString &channel = QString(), const QString &address = QString());
    // The master row's address for `channel` (EmailAddress, FaxNumber); empty
    // for a print, or when the laboratory gives none.
    static QString addressFor(db::Connection &conn, const QString &requestNum, const QString &channel);
    static bool isDelivered(const QList<Attempt> &attempts);
    // The listing of `tessaly-host deliveries`: every attempt, then whether
    // the report was delivered.
    static QStringList lines(const QString &requestNum, const QList<Attempt> &attempts);
};

} // namespace tessaly::component
