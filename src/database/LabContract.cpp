#include "LabContract.h"

namespace tessaly::db::LabContract {

namespace {

// Catalogues as the laboratory's calls name them; each engine's dialect
// decides what they mean.
const QString Laboratory = QStringLiteral("LABORATORY");
const QString PatientData = QStringLiteral("patient_data");

QString table(Connection &conn, const QString &database, const char *object)
{
    return conn.dialect().qualifiedName(database, QString::fromLatin1(object));
}

Recordset byInstrumentAndRefNum(Connection &conn, const QString &tableName, const QString &instrumentPattern,
                                const QString &refNum)
{
    // The pattern goes to LIKE unchanged: the analyser setting may hold wildcards.
    return conn.execute(QStringLiteral("select * from %1 where InstrumentID LIKE ? and refnum = ?").arg(tableName),
                        {Value(instrumentPattern), Value(refNum)});
}

} // namespace

Recordset hospitalInfo(Connection &conn)
{
    return conn.execute(QStringLiteral("select * from %1").arg(table(conn, PatientData, "tbHospitalInfo")));
}

Recordset patientInformation(Connection &conn, const QString &requestNum)
{
    return conn.callProcedure(QString(), QStringLiteral("Lab_Get_PatientInformation"), {Value(requestNum)});
}

Recordset hemaWorkList(Connection &conn, const QString &instrumentPattern, const QString &refNum)
{
    return byInstrumentAndRefNum(conn, table(conn, QString(), "tbLabInstrumentHemaWorkList"), instrumentPattern,
                                 refNum);
}

Recordset downloadedHemaResults(Connection &conn, const QString &instrumentPattern, const QString &refNum)
{
    return byInstrumentAndRefNum(conn, table(conn, QStringLiteral("laboratory"), "tbLabInstrumentDLHemaResult"),
                                 instrumentPattern, refNum);
}

Recordset instrumentAxsymSample(Connection &conn, const QString &mode, const QString &resultDate,
                                const QString &instrumentId, const QString &sampleNum, const QString &patientName,
                                const Value &refNum)
{
    QList<Value> values = {Value(mode), Value(resultDate), Value(instrumentId), Value(sampleNum),
                           Value(patientName)};
    if (!refNum.isNull())
        values.append(Value(refNum.toText()));
    return conn.callProcedure(Laboratory, QStringLiteral("sp_InstrumentGetAxsymSample"), values);
}

Recordset resultWithCutOff(Connection &conn, const QString &requestNum)
{
    return conn.callProcedure(Laboratory, QStringLiteral("Lab_GetResultWithCutOff"), {Value(requestNum)});
}

Recordset formMakerFillExams(Connection &conn, const QString &requestNum, const QString &entryMode)
{
    return conn.callProcedure(QString(), QStringLiteral("Lab_FormMaker_FillExams"),
                              {Value(requestNum), Value(entryMode)});
}

bool logbookHasRequest(Connection &conn, const QString &requestNum)
{
    const Recordset rows = conn.execute(
        QStringLiteral("select 1 from %1 where RequestNum = ? limit 1")
            .arg(table(conn, QStringLiteral("Laboratory"), "tbLabLogbook")),
        {Value(requestNum)});
    return rows.recordCount() > 0;
}

void saveToLogbook(Connection &conn, const QString &requestNum, const QString &second, const QString &employeeCode,
                   const Value &submitted, const Value &lraLogged, const QString &accessionNum)
{
    conn.callProcedure(QStringLiteral("Laboratory"), QStringLiteral("Lab_ResultEntryDLL_SaveToLogbook"),
                       {Value(requestNum), Value(second), Value(employeeCode), submitted, lraLogged,
                        Value(accessionNum)});
}

void saveWithCutOff(Connection &conn, const CutOffRow &row)
{
    conn.callProcedure(QStringLiteral("Laboratory"), QStringLiteral("Lab_SaveWithCutOff"),
                       {Value(row.accessionNum), row.submitted, row.lraLogged, Value(row.requestNum),
                        Value(row.itemId), Value(row.formType), Value(row.examName), Value(row.patientValue),
                        Value(row.cutOffValue), Value(row.result), Value(row.remarks), Value(row.rowNumber)});
}

void updateDownloadedHemaResult(Connection &conn, const QString &mode, const QString &sampleNum,
                                const QString &requestNum, const QString &employeeCode, const QString &resultDate,
                                const QString &instrumentId)
{
    conn.callProcedure(Laboratory, QStringLiteral("Lab_UpdateDLHemaResult"),
                       {Value(mode), Value(sampleNum), Value(requestNum), Value(employeeCode), Value(resultDate),
                        Value(instrumentId)});
}

void saveVerifyResults(Connection &conn, const QString &requestNum, const QString &employeeCode,
                       const QString &supervisorId)
{
    conn.callProcedure(QStringLiteral("laboratory"), QStringLiteral("LAB_Save_VerifyResults"),
                       {Value(requestNum), Value(employeeCode), Value(supervisorId)});
}

Recordset masterDeliveryMarks(Connection &conn, const QString &requestNum)
{
    return conn.execute(QStringLiteral("select RequestNum, FaxResult, EmailResult from %1 where RequestNum = ?")
                            .arg(table(conn, QStringLiteral("Laboratory"), "tbLabMaster")),
                        {Value(requestNum)});
}

Recordset instrumentHemaSampleNum(Connection &conn, const QString &mode, const QString &resultDate,
                                  const QString &instrumentId, const QString &searchString)
{
    return conn.callProcedure(QString(), QStringLiteral("sp_InstrumentGetHemaSampleNum"),
                              {Value(mode), Value(resultDate), Value(instrumentId), Value(searchString)});
}

} // namespace tessaly::db::LabContract
