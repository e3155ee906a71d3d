/*
 * Imports the demo analyser's ASTM messages from the scripts folder into a laboratory database,
 * moved to a chosen day. Without a given day, it is the date of request 24001, so that request
 * must be in the database first. The messages are read, shifted and joined in memory, then handed
 * to AstmImport, and the imported bytes are returned to the caller. File, ASTM and import refusals
 * are all reported as provider errors that name the message file.
 */
#include "DemoDownloads.h"

#include "astm/AstmDayShift.h"
#include "astm/AstmError.h"
#include "astm/AstmFrameReader.h"
#include "astm/AstmImport.h"

#include "database/Connection.h"
#include "database/DatabaseErrors.h"
#include "database/Dialect.h"

#include <QDir>
#include <QFile>

namespace tessaly::interfaces {

namespace {

// Returns the exception instead of throwing it, so that each caller's throw shows where its path
// ends.
db::DatabaseException refused(const QString &path, const QString &why)
{
    return db::DatabaseError::providerError(
        QStringLiteral("The demo analyser's messages %1 were not imported: %2").arg(path, why));
}

} // namespace

QString DemoDownloads::file(const QString &scriptsFolder)
{
    return QDir(scriptsFolder).filePath(QStringLiteral("demo/downloads.astm"));
}

QByteArray DemoDownloads::messages(QDate day, const QString &scriptsFolder)
{
    const QString path = file(scriptsFolder);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw refused(path, in.errorString());
    try {
        const QList<QByteArray> records = AstmDayShift::movedTo(AstmFrameReader::records(in.readAll()), day);
        // The last record gets its line end as well: records A and B give A, CR LF, B, CR LF.
        return records.join("\r\n") + "\r\n";
    } catch (const AstmError &e) {
        throw refused(path, e.message());
    }
}

QByteArray DemoDownloads::import(db::Connection &connection, QDate day, const QString &scriptsFolder)
{
    const QByteArray input = messages(day, scriptsFolder);
    try {
        for (const AstmImport::Outcome &outcome : AstmImport(connection).importInput(input))
            if (outcome.refusal)
                throw refused(file(scriptsFolder), AstmImport::describe(outcome));
    } catch (const AstmError &e) {
        throw refused(file(scriptsFolder), e.message());
    }
    return input;
}

QDate DemoDownloads::laboratoryDay(db::Connection &connection)
{
    const QString table = connection.dialect().qualifiedName(QStringLiteral("Laboratory"), QStringLiteral("tbLabRequest"));
    const db::Recordset request =
        connection.execute(QStringLiteral("SELECT RequestDate FROM %1 WHERE RequestNum = '24001'").arg(table));
    // A missing request becomes a null date, so it ends in the same refusal as an invalid one.
    const QDate day = request.eof() ? QDate() : request.field(0).toDateTime().date();
    if (!day.isValid())
        throw refused(file(db::LaboratoryBuilder::scriptsFolder()),
                      QStringLiteral("the laboratory holds no dated demo request 24001"));
    return day;
}

QByteArray DemoDownloads::import(db::Connection &connection)
{
    return import(connection, laboratoryDay(connection));
}

std::function<void(const QString &)> DemoDownloads::importStep(QByteArray *imported)
{
    // The pointer is kept, not the array, so the array must outlive the returned step. It may be
    // null, and is written only once the import has succeeded.
    return [imported](const QString &connectionString) {
        db::Connection connection;
        connection.open(connectionString);
        const QByteArray messages = import(connection);
        if (imported)
            *imported = messages;
    };
}

} // namespace tessaly::interfaces
