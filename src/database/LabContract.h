#pragma once

#include "tessaly_database_export.h"

#include "Command.h"
#include "Connection.h"
#include "Dialect.h"
#include "Recordset.h"
#include "RowReader.h"
#include "Value.h"

#include <QDateTime>
#include <QString>

// Every statement the component sends to the laboratory lives here, one
// function per table or procedure it uses. Callers pass values; the functions
// bind them as parameters, so no caller ever writes SQL. Each function runs
// the command of the same name in LabContract::Commands, written in the
// connection's dialect.
namespace tessaly::db::LabContract {

// The longest text the component gives the laboratory for one value, in
// UTF-16 units (characters outside the Basic Multilingual Plane count two),
// and the longest it prints: the laboratory's remarks columns are unbounded
// (text, nvarchar(max)), and 4,000 is the most a SQL Server nvarchar column
// of a fixed size holds, so no laboratory of either kind cuts what was typed.
constexpr int LongestText = 4000;

// patient_data..tbHospitalInfo: all columns (Title, Company, address1, FaxPath, ...).
TESSALY_DATABASE_EXPORT Recordset hospitalInfo(Connection &conn);

// Lab_Get_PatientInformation: the 36 context columns of one request.
TESSALY_DATABASE_EXPORT Recordset patientInformation(Connection &conn, const QString &requestNum);

// tbLabInstrumentHemaWorkList rows whose InstrumentID is LIKE `instrumentPattern`
// and whose refnum equals `refNum` (orderdate, SampleNumber, ...).
TESSALY_DATABASE_EXPORT Recordset hemaWorkList(Connection &conn, const QString &instrumentPattern, const QString &refNum);

// laboratory..tbLabInstrumentDLHemaResult rows, same conditions (Resultdate, SampleNum, ...).
TESSALY_DATABASE_EXPORT Recordset downloadedHemaResults(Connection &conn, const QString &instrumentPattern,
                                const QString &refNum);

// LABORATORY..sp_InstrumentGetAxsymSample in mode "1", "3" or "4". `refNum`
// null means the call passes no sixth argument (mode 3). Its columns are
// named as the contract spells them (TestName, ItemID) on every engine: the
// downloaded-results grid shows them as its header.
TESSALY_DATABASE_EXPORT Recordset instrumentAxsymSample(Connection &conn, const QString &mode, const QString &resultDate,
                                const QString &instrumentId, const QString &sampleNum,
                                const QString &patientName, const Value &refNum = Value::null());

// LABORATORY..Lab_GetResultWithCutOff (ItemID, ExamName, PatientValue, CutOffValue, result, RequestNum).
TESSALY_DATABASE_EXPORT Recordset resultWithCutOff(Connection &conn, const QString &requestNum);
// The same rows handed to `reader` as they are read.
TESSALY_DATABASE_EXPORT void resultWithCutOff(Connection &conn, const QString &requestNum, RowReader &reader);

// Lab_FormMaker_FillExams (ExamId, Exam, Lab#).
TESSALY_DATABASE_EXPORT Recordset formMakerFillExams(Connection &conn, const QString &requestNum, const QString &entryMode);
TESSALY_DATABASE_EXPORT void formMakerFillExams(Connection &conn, const QString &requestNum, const QString &entryMode,
                                                RowReader &reader);

// Laboratory..tbLabLogbook: whether the request has a logbook row.
TESSALY_DATABASE_EXPORT bool logbookHasRequest(Connection &conn, const QString &requestNum);

// Laboratory..Lab_ResultEntryDLL_SaveToLogbook.
TESSALY_DATABASE_EXPORT void saveToLogbook(Connection &conn, const QString &requestNum, const QString &second,
                   const QString &employeeCode, const Value &submitted, const Value &lraLogged,
                   const QString &accessionNum);

struct TESSALY_DATABASE_EXPORT CutOffRow
{
    QString accessionNum;
    Value submitted;
    Value lraLogged;
    QString requestNum;
    QString itemId;
    QString formType;
    QString examName;
    QString patientValue;
    QString cutOffValue;
    QString result;
    QString remarks;
    QString rowNumber;
};
// Laboratory..Lab_SaveWithCutOff, twelve arguments in the order of CutOffRow.
TESSALY_DATABASE_EXPORT void saveWithCutOff(Connection &conn, const CutOffRow &row);

// One value typed by hand on a short form.
struct TESSALY_DATABASE_EXPORT ShortFormRow
{
    QString requestNum;
    QString itemId;
    QString examName;
    QString value;
    QString rowNumber;
    QString employeeCode;
};
// Laboratory..Lab_SaveShortFormResult, six arguments in the order of ShortFormRow.
TESSALY_DATABASE_EXPORT void saveShortFormResult(Connection &conn, const ShortFormRow &row);
// Laboratory..Lab_SetAmendmentReason: the reason why the save under way
// amends the request's verified results, put on the request's save mark for
// the change trail. Called in the save's transaction, before the request's
// cut-off save.
TESSALY_DATABASE_EXPORT void setAmendmentReason(Connection &conn, const QString &requestNum, const QString &reason);

// LABORATORY..Lab_UpdateDLHemaResult with "2" and five values.
TESSALY_DATABASE_EXPORT void updateDownloadedHemaResult(Connection &conn, const QString &mode, const QString &sampleNum,
                                const QString &requestNum, const QString &employeeCode,
                                const QString &resultDate, const QString &instrumentId);

// laboratory..LAB_Save_VerifyResults.
TESSALY_DATABASE_EXPORT void saveVerifyResults(Connection &conn, const QString &requestNum, const QString &employeeCode,
                       const QString &supervisorId);

// Laboratory..tbLabMaster: RequestNum, FaxResult, EmailResult of one request.
TESSALY_DATABASE_EXPORT Recordset masterDeliveryMarks(Connection &conn, const QString &requestNum);

// sp_InstrumentGetHemaSampleNum: sample number, patient name, further columns,
// named as the contract spells them (SampleNum) on every engine: the sample
// search shows them as its header.
TESSALY_DATABASE_EXPORT Recordset instrumentHemaSampleNum(Connection &conn, const QString &mode, const QString &resultDate,
                                  const QString &instrumentId, const QString &searchString);

// The laboratory's own additions, which an older laboratory lacks: callers
// ask tableExists first and leave the feature out when the table is absent.

// Whether the table `object` of catalogue `database` exists.
TESSALY_DATABASE_EXPORT bool tableExists(Connection &conn, const QString &database, const QString &object);

// Laboratory..tbLabSetting: SettingValue of the setting `name` (no row when unset).
TESSALY_DATABASE_EXPORT Recordset laboratorySetting(Connection &conn, const QString &name);

// The employees who saved the results of a request: EmployeeCode, Source
// ("logbook" or "change") and Name (from tbLabPersonnel, Null when unknown),
// one row per record naming one: the logbook entry's employee and, with
// `withChanges`, the employees of the saves the change trail recorded. A save
// that changed nothing (a verifier's own re-save) names nobody.
TESSALY_DATABASE_EXPORT Recordset resultSavers(Connection &conn, const QString &requestNum, bool withChanges);

// Laboratory..tbLabPersonnel: Name of one employee (no row when unknown).
TESSALY_DATABASE_EXPORT Recordset personnelName(Connection &conn, const QString &employeeCode);

// Laboratory..tbLabVerificationRefusal: records one refused verification.
TESSALY_DATABASE_EXPORT void recordVerificationRefusal(Connection &conn, const QString &requestNum,
                                                       const QString &employeeCode, const QString &supervisorId,
                                                       const QString &savedBy);

// Laboratory..tbLabResultChange: the change trail of a request, oldest first,
// every column of the table (Reason where the laboratory keeps reasons) with
// EmployeeName beside EmployeeCode.
TESSALY_DATABASE_EXPORT Recordset resultChanges(Connection &conn, const QString &requestNum);

// Laboratory..tbLabSetting: writes SettingValue of the setting `name`,
// adding its row (with `description`) when the laboratory has none.
TESSALY_DATABASE_EXPORT void writeLaboratorySetting(Connection &conn, const QString &name, const QString &value,
                                                    const QString &description);

// Laboratory..tbLabResultVerification: the standing verifications of a
// request, oldest first: EmployeeCode, SupervisorId, DateVerified, Name (the
// recording employee's) and SupervisorName (the supervisor's; either Null
// when tbLabPersonnel does not know the code).
TESSALY_DATABASE_EXPORT Recordset resultVerifications(Connection &conn, const QString &requestNum);

// Laboratory..tbLabVerificationRefusal: the refused verifications of a
// request, oldest first: EmployeeCode, SavedBy, DateRefused, Name and
// SavedByName.
TESSALY_DATABASE_EXPORT Recordset verificationRefusals(Connection &conn, const QString &requestNum);

// LABORATORY..Lab_Report_WithCutOff (`cutOffForm`) or Lab_Report_ShortForm:
// the rows the request's result report prints, for a report mode of "2" or
// the short form's "1".
TESSALY_DATABASE_EXPORT Recordset resultReport(Connection &conn, const QString &requestNum, bool cutOffForm);

// Laboratory..tbLabExam: ExamId and NormalValue of each exam of a request's
// saved cut-off rows.
TESSALY_DATABASE_EXPORT Recordset cutOffNormalValues(Connection &conn, const QString &requestNum);

// Critical results and report deliveries (tbLabExamLimit, tbLabCriticalCall,
// tbLabReportDelivery); an older laboratory lacks the tables.

// The saved result rows of a request whose exam has critical limits:
// ItemID, ExamName, PatientValue, CriticalLow, CriticalHigh (Null for none).
TESSALY_DATABASE_EXPORT Recordset criticalLimitedResults(Connection &conn, const QString &requestNum);

// One critical value as the laboratory records it.
struct TESSALY_DATABASE_EXPORT CriticalCallRow
{
    QString requestNum;
    QString itemId;
    QString examName;
    QString patientValue;
    QString criticalLow;
    QString criticalHigh;
    QDateTime dateOpened;
    QString openedBy;
};
// Opens the record of a critical value unless the request holds one for the
// same item and value already (open or completed).
TESSALY_DATABASE_EXPORT void openCriticalCall(Connection &conn, const CriticalCallRow &row);

// What the technologist records of the call.
struct TESSALY_DATABASE_EXPORT CriticalCallRecord
{
    QString calledName;
    QString calledNumber;
    QDateTime dateCalled;
    QString means;
    bool readBack = false;
    QString recordedBy;
    QDateTime dateRecorded;
};
// Completes the open record `callId`; false when it is no longer open.
TESSALY_DATABASE_EXPORT bool completeCriticalCall(Connection &conn, qint64 callId, const CriticalCallRecord &record);

// The critical records of a request, oldest first, every column with
// OpenedByName and RecordedByName (from tbLabPersonnel, Null when unknown)
// and Standing ("Y" while the request's saved row holds the value still).
TESSALY_DATABASE_EXPORT Recordset criticalCalls(Connection &conn, const QString &requestNum);
// Every open critical record of the laboratory whose value stands, oldest
// first, with the names.
TESSALY_DATABASE_EXPORT Recordset openCriticalCalls(Connection &conn);

struct TESSALY_DATABASE_EXPORT DeliveryRow
{
    QString requestNum;
    QString channel;
    QString recipient;
    QDateTime dateAttempted;
    QString outcome;
    QString detail;
    QString employeeCode;
};
// Laboratory..tbLabMaster: EmailAddress and FaxNumber of one request (no row
// when it has no master row).
TESSALY_DATABASE_EXPORT Recordset masterDeliveryAddresses(Connection &conn, const QString &requestNum);
TESSALY_DATABASE_EXPORT void recordDelivery(Connection &conn, const DeliveryRow &row);
// The deliveries of a request's report, oldest first, every column.
TESSALY_DATABASE_EXPORT Recordset reportDeliveries(Connection &conn, const QString &requestNum);

// Autoverification (a laboratory made before it has no tbLabAutoVerifyRule).

// Laboratory..tbLabAutoVerifyRule: every rule, by RuleID.
TESSALY_DATABASE_EXPORT Recordset autoVerifyRules(Connection &conn);
// Laboratory..tbLabReferenceInterval: every interval, by ItemID and IntervalID.
TESSALY_DATABASE_EXPORT Recordset referenceIntervals(Connection &conn);
// Laboratory..tbLabExamLimit: every exam's limits, by ItemID.
TESSALY_DATABASE_EXPORT Recordset examLimits(Connection &conn);

// The saved values of exam `itemId` of the same patient as `requestNum`, in
// other requests the laboratory holds verified: RequestNum, PatientValue and
// ResultDate (submitted, else saved), latest first.
TESSALY_DATABASE_EXPORT Recordset verifiedResultsOfPatient(Connection &conn, const QString &requestNum,
                                                           const QString &itemId);

struct AutoVerifyDecisionRow
{
    QString requestNum;
    int rowNumber = 0;
    QString itemId;
    QString examName;
    QString patientValue;
    QString decision; // RELEASED or HELD
    Value ruleId;     // Null for a release
    QString reason;
    QString employeeCode;
};

// Laboratory..tbLabAutoVerifyDecision: records one decision.
TESSALY_DATABASE_EXPORT void recordAutoVerifyDecision(Connection &conn, const AutoVerifyDecisionRow &row);

// Laboratory..tbLabAutoVerifyDecision: the decisions on a request, oldest
// first, every column with EmployeeName.
TESSALY_DATABASE_EXPORT Recordset autoVerifyDecisions(Connection &conn, const QString &requestNum);

// The commands the functions above run, written in `dialect`: what each call
// sends, without sending it.
namespace Commands {

TESSALY_DATABASE_EXPORT Command hospitalInfo(const Dialect &dialect);
TESSALY_DATABASE_EXPORT Command patientInformation(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command hemaWorkList(const Dialect &dialect, const QString &instrumentPattern, const QString &refNum);
TESSALY_DATABASE_EXPORT Command downloadedHemaResults(const Dialect &dialect, const QString &instrumentPattern, const QString &refNum);
TESSALY_DATABASE_EXPORT Command instrumentAxsymSample(const Dialect &dialect, const QString &mode, const QString &resultDate,
                              const QString &instrumentId, const QString &sampleNum, const QString &patientName,
                              const Value &refNum = Value::null());
TESSALY_DATABASE_EXPORT Command resultWithCutOff(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command formMakerFillExams(const Dialect &dialect, const QString &requestNum, const QString &entryMode);
TESSALY_DATABASE_EXPORT Command logbookHasRequest(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command saveToLogbook(const Dialect &dialect, const QString &requestNum, const QString &second,
                      const QString &employeeCode, const Value &submitted, const Value &lraLogged,
                      const QString &accessionNum);
TESSALY_DATABASE_EXPORT Command saveWithCutOff(const Dialect &dialect, const CutOffRow &row);
TESSALY_DATABASE_EXPORT Command saveShortFormResult(const Dialect &dialect, const ShortFormRow &row);
TESSALY_DATABASE_EXPORT Command setAmendmentReason(const Dialect &dialect, const QString &requestNum,
                                                   const QString &reason);
TESSALY_DATABASE_EXPORT Command updateDownloadedHemaResult(const Dialect &dialect, const QString &mode, const QString &sampleNum,
                                   const QString &requestNum, const QString &employeeCode,
                                   const QString &resultDate, const QString &instrumentId);
TESSALY_DATABASE_EXPORT Command saveVerifyResults(const Dialect &dialect, const QString &requestNum, const QString &employeeCode,
                          const QString &supervisorId);
TESSALY_DATABASE_EXPORT Command masterDeliveryMarks(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command instrumentHemaSampleNum(const Dialect &dialect, const QString &mode, const QString &resultDate,
                                const QString &instrumentId, const QString &searchString);

TESSALY_DATABASE_EXPORT Command tableExists(const Dialect &dialect, const QString &database, const QString &object);
TESSALY_DATABASE_EXPORT Command laboratorySetting(const Dialect &dialect, const QString &name);
TESSALY_DATABASE_EXPORT Command resultSavers(const Dialect &dialect, const QString &requestNum, bool withChanges);
TESSALY_DATABASE_EXPORT Command personnelName(const Dialect &dialect, const QString &employeeCode);
TESSALY_DATABASE_EXPORT Command recordVerificationRefusal(const Dialect &dialect, const QString &requestNum,
                                                          const QString &employeeCode, const QString &supervisorId,
                                                          const QString &savedBy);
TESSALY_DATABASE_EXPORT Command resultChanges(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command updateLaboratorySetting(const Dialect &dialect, const QString &name, const QString &value);
TESSALY_DATABASE_EXPORT Command insertLaboratorySetting(const Dialect &dialect, const QString &name, const QString &value,
                                                        const QString &description);
TESSALY_DATABASE_EXPORT Command resultVerifications(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command verificationRefusals(const Dialect &dialect, const QString &requestNum);
TESSALY_DATABASE_EXPORT Command autoVerifyRules(const Dialect &dialect);
TESSALY_DATABASE_EXPORT Command referenceIntervals(const Dialect &dialect);
TESSALY_DATABASE_EXPORT Command examLimits(const Dialect &dialect);
TESSALY_DATABASE_EXPORT Command verifiedResultsOfPatient(const Dialect &dialect, const QString &requestNum,
                                                         const QString &itemId);
TESSALY_DATABASE_EXPORT Command recordAutoVerifyDecision(const Dialect &dialect, const AutoVerifyDecisionRow &row);
TESSALY_DATABASE_EXPORT Command autoVerifyDecisions(const Dialect &dialect, const QString &requestNum);

TESSALY_DATABASE_EXPORT Command resultReport(const Dialect &dialect, const QString &requestNum, bool cutOffForm);
TESSALY_DATABASE_EXPORT Command cutOffNormalValues(const Dialect &dialect, const QString &requestNum);

} // namespace Commands

} // namespace tessaly::db::LabContract
