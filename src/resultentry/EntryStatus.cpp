/*
 * Words the one-line status texts of result entry and reads from the laboratory what some of them
 * report. read() fills a Standing from the verification table or the amendment trail, and
 * opening() picks verified(), amended() or an empty text from it. Nothing is kept between calls,
 * so a Standing is only as fresh as the read() that made it.
 */
#include "EntryStatus.h"

#include "component/AmendmentTrail.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "database/Recordset.h"

namespace tessaly::resultentry {

namespace lab = db::LabContract;

namespace {

const QString DateTimeForm = QStringLiteral("yyyy-MM-dd HH:mm");
const QString TimeForm = QStringLiteral("HH:mm");

// A text of blanks counts as empty, and the chosen one comes back trimmed, so callers need only
// test isEmpty(). If all are blank, the result is a null string.
QString firstNonEmpty(std::initializer_list<QString> texts)
{
    for (const QString &text : texts)
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    return {};
}

} // namespace

QString EntryStatus::saved(int results, const QString &requestNum, const QDateTime &at, const QString &by)
{
    // The count goes in first, then the three texts together in a single pass, so a request number
    // that holds a mark such as %4 is not itself filled in.
    QString text = QStringLiteral("Saved %1 %2 of request %3 at %4")
                       .arg(results)
                       .arg(results == 1 ? QStringLiteral("result") : QStringLiteral("results"), requestNum.trimmed(),
                            at.toString(TimeForm));
    if (!by.trimmed().isEmpty())
        text += QStringLiteral(" by ") + by.trimmed();
    return text;
}

QString EntryStatus::nothingToSave(const QString &requestNum, const QDateTime &at)
{
    return QStringLiteral("Nothing to save at %1: the laboratory holds request %2 as shown")
        .arg(at.toString(TimeForm), requestNum.trimmed());
}

QString EntryStatus::lookedUp(const QString &sampleNum, const QString &patientName, int downloaded)
{
    QString text = QStringLiteral("Sample ") + sampleNum.trimmed();
    if (!patientName.trimmed().isEmpty())
        text += QStringLiteral(" of ") + patientName.trimmed();
    // The count is filled into its own text before the two are joined, so a percent mark in the
    // sample number or patient name stays as it is.
    return text + QStringLiteral(": %1 downloaded %2")
                      .arg(downloaded)
                      .arg(downloaded == 1 ? QStringLiteral("result") : QStringLiteral("results"));
}

QString EntryStatus::takenOver(const QString &sampleNum, int valuedRows, int rows)
{
    return QStringLiteral("Took over sample %1: values in %2 of %3 rows")
        .arg(sampleNum.trimmed())
        .arg(valuedRows)
        .arg(rows);
}

QString EntryStatus::undone(const QString &sampleNum)
{
    return QStringLiteral("Take-over of sample %1 undone").arg(sampleNum.trimmed());
}

QString EntryStatus::manualEntry(const QString &requestNum, bool typedValuesKept)
{
    if (typedValuesKept)
        return QStringLiteral("No sample of request %1: type its results").arg(requestNum.trimmed());
    return QStringLiteral("No sample of request %1: this form records no typed value").arg(requestNum.trimmed());
}

QString EntryStatus::verified(const Standing &standing, bool saveLocked)
{
    QString text = QStringLiteral("Verified");
    if (!standing.verifiedBy.isEmpty())
        text += QStringLiteral(" by ") + standing.verifiedBy;
    if (standing.verifiedOn.isValid())
        text += QStringLiteral(" on ") + standing.verifiedOn.toString(DateTimeForm);
    if (saveLocked)
        text += QStringLiteral(" — saving is locked");
    return text;
}

QString EntryStatus::amended(const Standing &standing)
{
    QString text = QStringLiteral("Amended after verification");
    if (standing.amendedOn.isValid())
        text += QStringLiteral(" on ") + standing.amendedOn.toString(DateTimeForm);
    if (!standing.amendedBy.isEmpty())
        text += QStringLiteral(" by ") + standing.amendedBy;
    return text + QStringLiteral(" — to be verified again");
}

QString EntryStatus::opening(const Standing &standing, bool saveLocked)
{
    // A Standing from read() has at most one of the two flags set, as read() returns before the
    // trail for a verified request. In one filled otherwise, verified wins.
    if (standing.verified)
        return verified(standing, saveLocked);
    if (standing.amended)
        return amended(standing);
    return {};
}

EntryStatus::Standing EntryStatus::read(db::Connection &conn, const QString &requestNum, bool verified)
{
    Standing standing;
    standing.verified = verified;
    if (verified && lab::tableExists(conn, QStringLiteral("Laboratory"), QStringLiteral("tbLabResultVerification"))) {
        db::Recordset rows = lab::resultVerifications(conn, requestNum);
        // The latest verification stands; the rows come oldest first.
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            // Each pass overwrites both name and date, so a last row without any name leaves
            // verifiedBy empty instead of keeping an earlier one. The supervisor's columns are
            // tried before the row's Name and EmployeeCode.
            standing.verifiedBy = firstNonEmpty({rows.field(QStringLiteral("SupervisorName")).toText(),
                                                 rows.field(QStringLiteral("SupervisorId")).toText(),
                                                 rows.field(QStringLiteral("Name")).toText(),
                                                 rows.field(QStringLiteral("EmployeeCode")).toText()});
            standing.verifiedOn = rows.field(QStringLiteral("DateVerified")).toDateTime();
        }
    }
    if (verified || !component::AmendmentTrail::isKept(conn))
        return standing;
    const component::AmendmentTrail trail = component::AmendmentTrail::read(conn, requestNum);
    for (const component::AmendmentTrail::Change &change : trail.changes()) {
        // Changes to unverified results are passed over without ending the search: of three
        // changes flagged true, true, false, the second gives the name and date.
        if (!change.wasVerified)
            continue;
        standing.amended = true;
        standing.amendedBy = change.madeBy();
        // A text in another form gives an invalid date-time, which amended() leaves out of its
        // line. 2027-01-04 10:05:30 is shown there as 2027-01-04 10:05.
        standing.amendedOn = QDateTime::fromString(change.dateChanged, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return standing;
}

QString EntryStatus::employeeName(db::Connection &conn, const QString &employeeCode, const QString &hostName)
{
    QString known;
    if (!employeeCode.trimmed().isEmpty()
        && lab::tableExists(conn, QStringLiteral("Laboratory"), QStringLiteral("tbLabPersonnel"))) {
        const db::Recordset rows = lab::personnelName(conn, employeeCode);
        if (rows.recordCount() > 0)
            known = rows.field(QStringLiteral("Name")).toText();
    }
    // The name is still empty after a blank code, a missing personnel table, no matching row or a
    // blank name, and each of these falls through to hostName.
    return firstNonEmpty({known, hostName, employeeCode});
}

} // namespace tessaly::resultentry
