#include "ResultSaver.h"

#include "EntryDates.h"
#include "component/FormRules.h"
#include "database/Connection.h"
#include "database/LabContract.h"

namespace tessaly::resultentry {

namespace lab = db::LabContract;

ResultSaver::ResultSaver(db::Connection &connection)
    : m_connection(connection)
{
}

void ResultSaver::save(const SaveRequest &request)
{
    QList<int> all;
    for (int r = 0; r < request.rows.size(); ++r)
        all << r;
    save(request, all);
}

void ResultSaver::save(const SaveRequest &request, const QList<int> &rowIndexes)
{
    // Any failure rolls the whole save back, so no call needs a savepoint.
    db::Transaction transaction(m_connection, db::FailureScope::Transaction);
    for (int r : rowIndexes)
        saveRow(request, request.rows.at(r), r + 1);
    transaction.commit();
}

QString ResultSaver::rowRequestNumber(const SaveRequest &request, const RequestRow &)
{
    // Requests of one order may ask for the same exams, and the analyser's
    // rows name one of them: whatever a row carries, the results go to the
    // request on screen.
    return request.requestNum;
}

bool ResultSaver::laboratoryKeepsTypedValues(db::Connection &connection)
{
    return lab::tableExists(connection, QStringLiteral("Laboratory"), QStringLiteral("tbLabResultShortForm"));
}

void ResultSaver::saveRow(const SaveRequest &request, const RequestRow &row, int rowNumber)
{
    const QString requestNum = rowRequestNumber(request, row);
    // The test runs inside the transaction, so an entry made for an earlier
    // row of this save counts and a request gets one entry only.
    if (!lab::logbookHasRequest(m_connection, requestNum))
        lab::saveToLogbook(m_connection, requestNum, QString(), request.employeeCode,
                           db::Value(request.submitted), db::Value(request.lraLogged),
                           request.accessionNum);

    if (component::FormRules::isCutOffForm(request.formType, request.valueType)) {
        lab::CutOffRow cutOff;
        cutOff.accessionNum = request.accessionNum;
        cutOff.submitted = db::Value(request.submitted);
        cutOff.lraLogged = db::Value(request.lraLogged);
        cutOff.requestNum = requestNum;
        cutOff.itemId = row.itemId;
        cutOff.formType = request.formType;
        cutOff.examName = row.examName;
        cutOff.patientValue = row.value;
        cutOff.cutOffValue = row.cutOff;
        cutOff.result = row.result;
        cutOff.remarks = request.remarks;
        cutOff.rowNumber = QString::number(rowNumber);
        // Per row: the embedded and SQL Server laboratories clear the mark
        // that carries the reason at each row's hematology step.
        if (!request.amendmentReason.isEmpty())
            lab::setAmendmentReason(m_connection, requestNum, request.amendmentReason);
        lab::saveWithCutOff(m_connection, cutOff);
    } else if (request.valuesTypedByHand) {
        lab::saveShortFormResult(m_connection, {requestNum, row.itemId, row.examName, row.value,
                                                QString::number(rowNumber), request.employeeCode});
    }

    lab::updateDownloadedHemaResult(m_connection, QStringLiteral("2"), request.sampleNum.trimmed(),
                                    requestNum, request.employeeCode,
                                    EntryDates::monthFirst(request.resultDate), request.instrumentId);
}

} // namespace tessaly::resultentry
