#pragma once

#include "tessaly_interfaces_export.h"

#include "AstmError.h"
#include "AstmMessageParser.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly::db {
class Connection;
}

namespace tessaly::interfaces {

// Writes analyser messages into the laboratory's downloaded results
// (tbLabInstrumentDLResult), each message in one transaction of its own:
// a message the parser refuses writes nothing, and the others are written
// all the same. A result the laboratory holds already (same analyser,
// sample, test and result date) is left as it is, so the same message
// imported twice changes nothing the second time. A result is filed under
// the order reference its order record returns, else that of its sample's
// worklist row of the day, so that the request's recorded results show the
// analyser's flag.
class TESSALY_INTERFACES_EXPORT AstmImport
{
public:
    struct Outcome
    {
        int message = 0;     // from 1, in the input
        int firstRecord = 0; // its header's record number in the input
        QStringList samples; // the sample numbers it carries, in order
        QString instrument;
        int written = 0;
        int alreadyThere = 0;
        std::optional<AstmError> refusal; // why nothing of it was written
    };

    // `instrument`, when not empty, is the analyser every result is kept
    // under, whatever the messages name.
    AstmImport(db::Connection &connection, QString instrument = {});

    // Throws AstmError when the framing is bad: nothing of the input is
    // written then. A database failure passes through, its message rolled back.
    QList<Outcome> importInput(QByteArrayView input);
    QList<Outcome> importRecords(const QList<QByteArray> &records);

    // "message 2 (record 8): 7 results of sample 11625 from c311 written, 0
    // there already", or why it was refused.
    static QString describe(const Outcome &outcome);

private:
    Outcome importMessage(const AstmMessage &message);
    bool exists(const AstmResult &result);
    void insert(const AstmResult &result);
    // The order reference (RefNum) the order record returned, else the one
    // the analyser's worklist gives the result's sample on its day; empty
    // when neither names one.
    QString orderReference(const AstmResult &result);

    db::Connection &m_connection;
    QString m_instrument;
};

} // namespace tessaly::interfaces
