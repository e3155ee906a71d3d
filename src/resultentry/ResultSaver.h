#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestRow.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace tessaly::db {
class Connection;
}

namespace tessaly::resultentry {

// Everything one save sends, taken from the session and the window.
struct TESSALY_RESULTENTRY_EXPORT SaveRequest
{
    QString requestNum; // the request the window was opened for
    QString employeeCode;
    QString formType;
    QString valueType;
    QString remarks;
    QString accessionNum;
    QDateTime submitted;
    QDateTime lraLogged;
    QString sampleNum;
    QDate resultDate;
    QString instrumentId;
    QList<RequestRow> rows; // data rows of the requested-exams grid, in grid order
    // Short form: the values were typed by hand and are kept for the report.
    bool valuesTypedByHand = false;
    // Why the save amends verified results; empty for any other save. The
    // laboratory records it with every change the save makes.
    QString amendmentReason;
};

// Writes a request's results to the laboratory logbook. Every row makes sure
// its request has a logbook entry, saves its cut-off result when the form
// asks for one (or, on a short form, the value typed by hand), and updates
// the downloaded hematology results; all rows go in
// one transaction, so a failure on any row leaves nothing of the save behind.
class TESSALY_RESULTENTRY_EXPORT ResultSaver
{
public:
    explicit ResultSaver(db::Connection &connection);

    // Throws the database's error after rolling the transaction back.
    void save(const SaveRequest &request);
    // Saves only the rows at `rowIndexes` of `request.rows`, each under its
    // own grid row number; the others are left as the laboratory holds them.
    void save(const SaveRequest &request, const QList<int> &rowIndexes);

    // Every row is filed under the window's request, on every form: the
    // request number a row carries (column 7) is not what a save writes.
    static QString rowRequestNumber(const SaveRequest &request, const RequestRow &row);

    // Whether the laboratory keeps short-form values typed by hand
    // (tbLabResultShortForm); one made before it does not, and its short
    // forms record no typed value.
    static bool laboratoryKeepsTypedValues(db::Connection &connection);

private:
    void saveRow(const SaveRequest &request, const RequestRow &row, int rowNumber);

    db::Connection &m_connection;
};

} // namespace tessaly::resultentry
