// tessaly-host export-hl7 and export-fhir as another system's feed runs
// them: a process of its own on a laboratory of each engine, its output read
// by python3-hl7 and Qt's JSON.
#include "LaboratoryFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using tessaly::testing::LaboratoryFixture;

// Runs the host program's two export commands in a process of their own and checks the exit code,
// both output streams and the files they leave. Each test gets a laboratory from the HostExport
// fixture, starts a command through host() and reads the result back with contents() or an outside
// parser. The HL7 test checks the message on standard output, the FHIR test a file written with
// --output, and the last test checks that a refused request touches neither.
struct HostRun
{
    int exitCode = -1;
    // Kept as raw bytes, since the HL7 test checks for carriage returns and hands the same bytes
    // on to a reader.
    QByteArray out;
    QString err;
};

// A timeout is recorded with EXPECT, because the ASSERT macros cannot be used in a function that
// returns a value; the caller's check of the exit code then decides whether the test goes on.
HostRun host(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSALY_HOST_PROGRAM), arguments);
    // A guard against a process that hangs, not a measure of speed.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

// A file that cannot be opened reads as empty, so a missing file fails the callers' comparisons
// like a wrong one.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failure leaves only this helper, not the calling
// test. The QFile closes on return, so the bytes are on disk before another process reads them.
void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class HostExport : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;
};

TEST_F(HostExport, TheHl7MessageOfAVerifiedRequestGoesToStandardOutputAsAReaderTakesIt)
{
    const HostRun run = host({"export-hl7", "24003"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("MSH|^~\\&|"));
    // Segments end with a carriage return, the last one too, and nothing else ends a line.
    EXPECT_TRUE(run.out.endsWith('\r'));
    EXPECT_FALSE(run.out.contains('\n'));

    const QString file = m_lab.filePath(QStringLiteral("out.hl7"));
    writeFile(file, run.out);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TESSALY_HL7_READER), file, "MSH.F9.R1.C2", "PID.F5.R1.C1", "OBX3.F3.R1.C1", "OBX2.F8.R2"});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The reader answers with a JSON object whose "values" are keyed by the same field paths it
    // was given.
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QJsonObject values = read[QStringLiteral("values")].toObject();
    EXPECT_EQ(values["MSH.F9.R1.C2"].toString(), QStringLiteral("R01"));
    EXPECT_EQ(values["PID.F5.R1.C1"].toString(), QStringLiteral("PEÑA"));
    EXPECT_EQ(values["OBX3.F3.R1.C1"].toString(), QStringLiteral("HBEAG"));
    EXPECT_EQ(values["OBX2.F8.R2"].toString(), QStringLiteral("H"));
}

TEST_F(HostExport, TheFhirBundleIsWrittenIntoAFileOnlyItsOwnerAndGroupRead)
{
    const QString file = m_lab.filePath(QStringLiteral("24003.json"));
    const HostRun run = host({"export-fhir", "24003", "--output", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.out),
              QStringLiteral("Wrote the FHIR bundle of request 24003 (3 results) to %1\n").arg(QFileInfo(file).absoluteFilePath()));
    QJsonParseError error{};
    const QJsonObject bundle = QJsonDocument::fromJson(contents(file), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(bundle[QStringLiteral("resourceType")].toString(), QStringLiteral("Bundle"));
    EXPECT_EQ(bundle[QStringLiteral("entry")].toArray().size(), 1 + 1 + 2 + 1 + 3); // patient, lab, two people, report, results
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask keeps the bits of others only: a mode of 0640 gives 0, while 0644 gives 4 and
    // fails.
    EXPECT_EQ(st.st_mode & 0007, 0u) << "others may read the patient's results";
}

TEST_F(HostExport, ARefusedRequestWritesNothingAndLeavesAnEarlierFileAsItWas)
{
    struct Case
    {
        const char *command;
        const char *request;
        const char *because;
    };
    const QString file = m_lab.filePath(QStringLiteral("earlier.out"));
    for (const Case &c : {Case{"export-hl7", "24001", "Request 24001 is not verified"},
                          Case{"export-fhir", "24001", "Request 24001 is not verified"},
                          Case{"export-hl7", "24007", "Request 24007 is not verified"},
                          Case{"export-fhir", "99999", "The laboratory does not know request 99999"}}) {
        const HostRun toOutput = host({c.command, c.request});
        EXPECT_EQ(toOutput.exitCode, 1) << c.command << " " << c.request;
        EXPECT_TRUE(toOutput.out.isEmpty()) << c.command << " " << c.request;
        EXPECT_TRUE(toOutput.err.contains(QLatin1String(c.because))) << toOutput.err.toStdString();

        // Written anew for each case, so that every refusal is checked against a full file.
        writeFile(file, "the earlier export");
        const HostRun toFile = host({c.command, c.request, "--output", file});
        EXPECT_EQ(toFile.exitCode, 1);
        EXPECT_EQ(contents(file), QByteArray("the earlier export")) << c.command << " " << c.request;
    }
    EXPECT_EQ(host({"export-hl7"}).exitCode, 2) << "a missing request is a usage error";
}

} // namespace
