/*
 * Describes the two export commands and runs them through one shared function. Each command's
 * handler passes its format to exportRequest(), which reads the request from the laboratory,
 * builds the complete message in memory and then sends it to standard output or to a file. The two
 * formats differ in the writer that builds the bytes and in the wording of the closing line.
 * Failures leave as exceptions; a normal return means the message was handed over in full.
 */
#include "ExportCommands.h"

#include "automation/Clock.h"
#include "component/SessionConnection.h"
#include "interfaces/ExportedRequestReader.h"
#include "interfaces/fhir/FhirBundle.h"
#include "interfaces/hl7/OruMessage.h"
#include "reporting/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace tessaly::host {

namespace {

// Chooses the message writer and the noun in the confirmation. exportRequest() tests for Hl7 and
// treats the other value as FHIR, so a third format needs both tests changed.
enum class Format { Hl7, Fhir };

// The whole message is made before anything is written, so a refused or
// failed export leaves no part of one behind; a file is replaced only once
// it is complete (SafeFileWriter), readable by owner and group alone.
int exportRequest(const CommandLine &line, Format format)
{
    const QString requestNum = line.argument(0);
    component::SessionConnection connection;
    const interfaces::ExportedRequest request = interfaces::ExportedRequestReader::read(connection.get(), requestNum);
    // The time is taken once and passed to the writer, so the whole message is built with the same
    // moment.
    const QDateTime now = automation::Clock::currentDateTime();
    const QByteArray bytes =
        format == Format::Hl7 ? interfaces::OruMessage::write(request, now) : interfaces::FhirBundle::write(request, now);

    // On this path the message is all that goes to standard output: no confirmation is printed, as
    // it would end up inside the piped data. The flush is checked too, because a buffered write
    // can report its full size and still fail when the bytes leave the buffer.
    if (!line.isSet(QStringLiteral("output"))) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            throw std::runtime_error("the message could not be written to standard output");
        return ExitCode::Success;
    }
    // Made absolute so that errors and the confirmation name the file in full, whatever the
    // working directory.
    const QString file = QFileInfo(line.value(QStringLiteral("output"))).absoluteFilePath();
    reporting::SafeFileWriter writer(file);
    QIODevice &device = writer.open();
    if (device.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("%1 could not be written").arg(file).toStdString());
    // Comes after the size check: a short write throws first and the commit is not reached. The
    // confirmation in turn follows the commit.
    writer.commit();
    QTextStream out(stdout);
    out << "Wrote the " << (format == Format::Hl7 ? "HL7 message" : "FHIR bundle") << " of request "
        << request.requestNum << " (" << request.results.size() << " results) to " << file << "\n";
    return ExitCode::Success;
}

// Shared by both commands, whose output option behaves the same.
const QString OutputHelp = QStringLiteral("the file to write; standard output when left out");

} // namespace

// The handler adds nothing but the format. The output option takes non-empty text, and leaving it
// out is what selects standard output.
CommandSpec ExportCommands::hl7()
{
    return {QStringLiteral("export-hl7"),
            {{QStringLiteral("REQUEST"), QStringLiteral("the request number")}},
            {{QStringLiteral("output"), QStringLiteral("FILE"), OutputHelp, ValueForm::NonEmptyText}},
            QStringLiteral("Writes the verified results of REQUEST as an HL7 v2.5.1 ORU^R01 message."),
            QStringLiteral("Writes the verified results of REQUEST, on the laboratory of the connection settings, as "
                           "an HL7 v2.5.1 ORU^R01 message (UTF-8, segments ended by carriage returns): MSH, PID, "
                           "PV1, ORC and OBR for the request, one OBX per result with its value type, value, unit, "
                           "reference range, abnormal flags (HL7 table 0078; a reactive reading is A, a "
                           "non-reactive one N) and status F, or C for a result corrected after an earlier "
                           "verification, whose prior value follows in an NTE. A request that is not verified is "
                           "refused and nothing is written."),
            [](const CommandLine &line) { return exportRequest(line, Format::Hl7); }};
}

// Has the same argument and option as hl7(), because both handlers end in exportRequest(), which
// reads them by position and by name.
CommandSpec ExportCommands::fhir()
{
    return {QStringLiteral("export-fhir"),
            {{QStringLiteral("REQUEST"), QStringLiteral("the request number")}},
            {{QStringLiteral("output"), QStringLiteral("FILE"), OutputHelp, ValueForm::NonEmptyText}},
            QStringLiteral("Writes the verified results of REQUEST as a FHIR R4 Bundle (JSON)."),
            QStringLiteral("Writes the verified results of REQUEST, on the laboratory of the connection settings, as "
                           "a FHIR R4 Bundle of type collection in JSON: the Patient, the laboratory, the "
                           "technologist and the verifier, a DiagnosticReport (final, or amended after a "
                           "correction) and one Observation per result (valueQuantity or valueString, "
                           "referenceRange, interpretation in v3-ObservationInterpretation, status final or "
                           "corrected). A request that is not verified is refused and nothing is written."),
            [](const CommandLine &line) { return exportRequest(line, Format::Fhir); }};
}

} // namespace tessaly::host
