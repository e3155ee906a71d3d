// The verified results of a request sent on as HL7 v2.5.1 and FHIR R4, read
// from a real laboratory of each engine. The HL7 message is read back by
// Debian's python3-hl7, a reader of its own, so the test checks what another
// system reads, not what this code meant to write.
#include "FixedClock.h"
#include "LaboratoryFixture.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "database/Value.h"
#include "interfaces/ExportedRequestReader.h"
#include "interfaces/fhir/FhirBundle.h"
#include "interfaces/hl7/OruMessage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tessaly::db::Value;
using tessaly::interfaces::ExportedRequest;
using tessaly::interfaces::ExportedRequestReader;
using tessaly::interfaces::ExportRefused;
using tessaly::interfaces::FhirBundle;
using tessaly::interfaces::OruMessage;
using tessaly::testing::FixedClock;
using tessaly::testing::LaboratoryFixture;

// The time of writing handed to both writers. It is local time, so its offset depends on the
// machine, and the tests compare only the part before the offset.
const QDateTime Now(QDate(2026, 3, 14), QTime(10, 20, 30));

// What python-hl7 read: the segments' names in order and the accessors' values.
struct Hl7Reading
{
    QStringList segments;
    QJsonObject values;

    // A missing, null or non-text value reads as an empty string, so a comparison with an empty
    // string does not tell an absent field from an empty one.
    QString operator[](const QString &accessor) const { return values.value(accessor).toString(); }
    bool has(const QString &accessor) const { return !values.value(accessor).isNull(); }
};

class ExportTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab;
    // Made from m_lab, so it must be declared after it. Members are destroyed in reverse order,
    // which lets the connection go before its laboratory.
    std::unique_ptr<tessaly::db::Connection> m_conn = m_lab.connect();

    // Reads the request anew on every call, so a change a test has just made through m_lab.query
    // is in the next message or bundle. Throws ExportRefused when the request may not be sent.
    ExportedRequest read(const char *requestNum) const
    {
        return ExportedRequestReader::read(*m_conn, QString::fromLatin1(requestNum));
    }

    // Writes the message to a file, has the Python reader parse it and returns the reader's JSON
    // answer. An accessor names segment, field, repetition, component and subcomponent, each
    // counted from 1: OBX1.F3.R1.C2 is the second component of field 3 in the first OBX.
    Hl7Reading hl7(const char *requestNum, const QStringList &accessors) const
    {
        const QString file = m_lab.filePath(QStringLiteral("message.hl7"));
        QFile out(file);
        // EXPECT rather than ASSERT here and below: a GoogleTest ASSERT returns without a value,
        // which a function returning a reading cannot do.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(OruMessage::write(read(requestNum), Now));
        // Closing flushes the bytes; the reader opens the file by its name and would otherwise
        // find it short or empty.
        out.close();
        QProcess python;
        // The arguments go as a list, without a shell, so no character in a path or accessor is
        // interpreted.
        python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TESSALY_HL7_READER), file} + accessors);
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Output that is not JSON gives an empty object and so an empty reading, on which the
        // caller's comparisons then fail as well.
        const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        Hl7Reading reading;
        for (const QJsonValue &segment : json.value(QStringLiteral("segments")).toArray())
            reading.segments << segment.toString();
        reading.values = json.value(QStringLiteral("values")).toObject();
        return reading;
    }

    QJsonObject bundle(const char *requestNum) const
    {
        // Through the JSON text, as a receiver gets it.
        QJsonParseError error{};
        // A parse error is reported here; the object returned is then empty and holds no entries.
        const QJsonDocument document = QJsonDocument::fromJson(FhirBundle::write(read(requestNum), Now), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        return document.object();
    }

    // The request's verification again, after a change cleared it.
    void verifyAgain(const char *requestNum) const
    {
        // Only the request number varies. The supervisor and the time, shortly before Now, are the
        // same for every request verified this way.
        m_lab.query(QStringLiteral("INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, "
                                   "DateVerified) VALUES (?, 'MT002', 'SUP01', '2026-03-14 10:00:00')"),
                    {Value(QString::fromLatin1(requestNum))});
    }

    // The request's date as the laboratory keeps it, as an HL7 time without its offset.
    QString requestDateOf(const char *requestNum) const
    {
        const tessaly::db::Recordset rows = m_lab.query(
            QStringLiteral("SELECT RequestDate FROM tbLabRequest WHERE RequestNum = ?"), {Value(QString::fromLatin1(requestNum))});
        const Value &v = rows.field(0);
        // The column may arrive as a date-time value or as ISO text, depending on the engine; both
        // end as a QDateTime and give the same digits.
        const QDateTime when = v.kind() == Value::Kind::DateTime ? v.toDateTime()
                                                                 : *Value::parseIsoDateTime(v.toText());
        return when.toString(QStringLiteral("yyyyMMddHHmmss"));
    }
};

QStringList obxAccessors(int count)
{
    // Ten accessors for each OBX, so a count of 3 asks for thirty. Three repetitions of field 8
    // are asked for, one more than the demo's longest list of flags, so that a surplus flag shows.
    QStringList accessors;
    for (int i = 1; i <= count; ++i)
        for (const char *field : {"F2", "F3.R1.C1", "F3.R1.C2", "F5", "F6", "F7", "F8.R1", "F8.R2", "F8.R3", "F11"})
            accessors << QStringLiteral("OBX%1.%2").arg(i).arg(QString::fromLatin1(field));
    return accessors;
}

TEST_F(ExportTest, AVerifiedCutOffRequestReadsBackAsTheReportPrintsIt)
{
    // Beyond the OBX rows, the accessors of the segments that occur once, and of the first
    // result's observer and notes.
    const QStringList header = {"MSH.F7", "MSH.F9.R1.C1", "MSH.F9.R1.C2", "MSH.F9.R1.C3", "MSH.F12", "MSH.F18",
                                "PID.F3.R1.C1", "PID.F3.R1.C5", "PID.F5.R1.C1", "PID.F5.R1.C2", "PID.F7", "PID.F8",
                                "ORC.F1", "ORC.F2", "ORC.F3", "OBR.F2", "OBR.F3", "OBR.F4.R1.C1", "OBR.F4.R1.C2",
                                "OBR.F7", "OBR.F22", "OBR.F24", "OBR.F25", "OBR.F32.R1.C1.S2", "OBR.F34.R1.C1.S2",
                                "OBX1.F16.R1.C2", "NTE1.F3", "NTE2.F3"};
    const Hl7Reading m = hl7("24003", header + obxAccessors(3));

    // Each OBX is followed by its own two notes, the reading and the remark. Order alone ties a
    // note to its result, so NTE1 and NTE2 belong to HBSAG.
    EXPECT_EQ(m.segments, (QStringList{"MSH", "PID", "PV1", "ORC", "OBR", "OBX", "NTE", "NTE", "OBX", "NTE", "NTE",
                                       "OBX", "NTE", "NTE"}));
    // Only the start is compared, since the offset after the seconds is that of the machine's
    // zone.
    EXPECT_TRUE(m["MSH.F7"].startsWith(QStringLiteral("20260314102030"))) << m["MSH.F7"].toStdString();
    EXPECT_EQ(m["MSH.F9.R1.C1"] + "^" + m["MSH.F9.R1.C2"] + "^" + m["MSH.F9.R1.C3"], QStringLiteral("ORU^R01^ORU_R01"));
    EXPECT_EQ(m["MSH.F12"], QStringLiteral("2.5.1"));
    EXPECT_EQ(m["MSH.F18"], QStringLiteral("UNICODE UTF-8"));
    // PEÑA, MARÍA JOSÉ of the demo laboratory, born 28 February 1990.
    EXPECT_EQ(m["PID.F3.R1.C1"], QStringLiteral("H000103"));
    EXPECT_EQ(m["PID.F3.R1.C5"], QStringLiteral("MR"));
    EXPECT_EQ(m["PID.F5.R1.C1"], QStringLiteral("PEÑA"));
    EXPECT_EQ(m["PID.F5.R1.C2"], QStringLiteral("MARÍA JOSÉ"));
    EXPECT_EQ(m["PID.F7"], QStringLiteral("19900228"));
    EXPECT_EQ(m["PID.F8"], QStringLiteral("F"));
    EXPECT_EQ(m["ORC.F1"], QStringLiteral("RE"));
    // ORC-2 carries the number of the one who placed the order, ORC-3 the laboratory's own request
    // number, which OBR-3 repeats.
    EXPECT_EQ(m["ORC.F2"], QStringLiteral("R-24-1003"));
    EXPECT_EQ(m["ORC.F3"], QStringLiteral("24003"));
    EXPECT_EQ(m["OBR.F3"], QStringLiteral("24003"));
    EXPECT_EQ(m["OBR.F4.R1.C1"], QStringLiteral("IMM-HEPP"));
    EXPECT_EQ(m["OBR.F4.R1.C2"], QStringLiteral("HEPATITIS PROFILE"));
    // The expected date is read from the laboratory rather than written here, so the test holds
    // whatever day the demo data carries.
    EXPECT_TRUE(m["OBR.F7"].startsWith(requestDateOf("24003"))) << m["OBR.F7"].toStdString();
    EXPECT_EQ(m["OBR.F24"], QStringLiteral("IMM"));
    EXPECT_EQ(m["OBR.F25"], QStringLiteral("F"));
    // The whole printed name stands in one subcomponent, the second after the identifier. It is
    // not split into family and given name, and its comma needs no escape.
    EXPECT_EQ(m["OBR.F32.R1.C1.S2"], QStringLiteral("GRACE ADEYEMI, RMT"));
    EXPECT_EQ(m["OBR.F34.R1.C1.S2"], QStringLiteral("PETER KOWALSKI, RMT"));
    EXPECT_EQ(m["OBX1.F16.R1.C2"], QStringLiteral("GRACE ADEYEMI, RMT"));
    EXPECT_EQ(m["NTE1.F3"], QStringLiteral("Result: NON-REACTIVE"));
    EXPECT_EQ(m["NTE2.F3"], QStringLiteral("Patient's second sample"));

    // The printed report's rows: value, unit, the exam's normal value, the
    // reading (non-reactive N, reactive A) and the analyser's H on Anti-HBs.
    struct Row
    {
        const char *item, *type, *value, *unit, *range, *flags;
    };
    // Anti-HBs is the row where the readings differ: 125.60 is at or above 10.00, hence reactive
    // A, and the analyser's own H follows as a second repetition. The other two lie below 1.00 and
    // give N alone.
    const Row rows[] = {{"HBSAG", "NM", "0.35", "S/CO", "<1.00", "N"},
                        {"AHBS", "NM", "125.60", "mIU/mL", ">=10.00", "A~H"},
                        {"HBEAG", "NM", "0.21", "S/CO", "<1.00", "N"}};
    // The rows are in the order of the message: row 0 is read from OBX1, row 2 from OBX3.
    for (int i = 0; i < 3; ++i) {
        const QString obx = QStringLiteral("OBX%1.").arg(i + 1);
        const Row &r = rows[i];
        EXPECT_EQ(m[obx + "F3.R1.C1"], QString::fromLatin1(r.item));
        EXPECT_EQ(m[obx + "F2"], QString::fromLatin1(r.type)) << r.item;
        // Compared as text, not as a number, so the trailing zero of 125.60 must survive as the
        // report prints it.
        EXPECT_EQ(m[obx + "F5"], QString::fromLatin1(r.value)) << r.item;
        EXPECT_EQ(m[obx + "F6"], QString::fromLatin1(r.unit)) << r.item;
        EXPECT_EQ(m[obx + "F7"], QString::fromLatin1(r.range)) << r.item;
        QStringList flags;
        // Joins the repetitions that hold something, so the comparison also fails on one flag too
        // many: N~H is not N.
        for (const char *rep : {"F8.R1", "F8.R2", "F8.R3"})
            if (m.has(obx + rep) && !m[obx + rep].isEmpty())
                flags << m[obx + rep];
        EXPECT_EQ(flags.join(QLatin1Char('~')), QString::fromLatin1(r.flags)) << r.item;
        EXPECT_EQ(m[obx + "F11"], QStringLiteral("F")) << r.item;
    }
}

TEST_F(ExportTest, ARequestNotVerifiedOrNotKnownIsRefused)
{
    struct Case
    {
        const char *request;
        const char *because;
    };
    // 24001 was never verified; 24007's verification was cleared by its
    // correction; 99999 does not exist.
    for (const Case &c : {Case{"24001", "is not verified"}, Case{"24007", "is not verified"},
                          Case{"99999", "does not know request 99999"}}) {
        // The failure is recorded only when read returns. An exception of another type is not
        // caught here and fails the test through GoogleTest.
        try {
            read(c.request);
            ADD_FAILURE() << c.request << " was exported";
        } catch (const ExportRefused &e) {
            // The message must name the cause and also tell the user that nothing was sent.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.because))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("nothing was exported"))) << e.message().toStdString();
        }
    }
}

TEST_F(ExportTest, AnAmendedRequestVerifiedAgainSendsTheCorrectionWithThePriorValue)
{
    // 24007: Anti-HBs 8.40 NON-REACTIVE, verified, corrected to 12.40 REACTIVE.
    verifyAgain("24007");
    const Hl7Reading m = hl7("24007", {"OBR.F25", "OBX1.F5", "OBX1.F8.R1", "OBX1.F11", "NTE1.F3", "NTE2.F3", "NTE3.F3"});
    // The single OBX has a third note here, the correction, after the reading and the remark.
    EXPECT_EQ(m.segments, (QStringList{"MSH", "PID", "PV1", "ORC", "OBR", "OBX", "NTE", "NTE", "NTE"}));
    // The correction shows on two levels, in OBR-25 for the whole report and in OBX-11 for the
    // result; without it both are F.
    EXPECT_EQ(m["OBR.F25"], QStringLiteral("C"));
    EXPECT_EQ(m["OBX1.F5"], QStringLiteral("12.40"));
    // The flag follows the corrected value: 12.40 reaches the Anti-HBs limit of 10.00 and is
    // reactive, where 8.40 was not.
    EXPECT_EQ(m["OBX1.F8.R1"], QStringLiteral("A"));
    EXPECT_EQ(m["OBX1.F11"], QStringLiteral("C"));
    EXPECT_EQ(m["NTE1.F3"], QStringLiteral("Result: REACTIVE"));
    EXPECT_EQ(m["NTE2.F3"], QStringLiteral("Post-vaccination titre"));
    // OBX-5 has only the new value, so this note is the one place where the receiver finds what
    // was reported before.
    EXPECT_EQ(m["NTE3.F3"], QStringLiteral("Corrected after verification; prior value 8.40, result NON-REACTIVE"));

    const QJsonArray entries = bundle("24007").value(QStringLiteral("entry")).toArray();
    // Collected in the order of the bundle, from the resources that have a status at all; the
    // patient, for instance, is passed over if it has none.
    QStringList statuses;
    for (const QJsonValue &e : entries) {
        const QJsonObject r = e[QStringLiteral("resource")].toObject();
        if (r.contains(QStringLiteral("status")))
            statuses << r[QStringLiteral("resourceType")].toString() + QLatin1Char(' ') + r[QStringLiteral("status")].toString();
        if (r[QStringLiteral("resourceType")] == QStringLiteral("Observation")) {
            const QJsonArray notes = r[QStringLiteral("note")].toArray();
            // ASSERT, as notes[1] is read next. There are two notes where HL7 has three, because
            // the reading is not repeated as a note in FHIR.
            ASSERT_EQ(notes.size(), 2);
            EXPECT_EQ(notes[1][QStringLiteral("text")].toString(),
                      QStringLiteral("Corrected after verification; prior value 8.40, result NON-REACTIVE"));
            // Exact equality is right here: 12.40 in the JSON text and 12.4 in this source parse
            // to the same double.
            EXPECT_EQ(r[QStringLiteral("valueQuantity")][QStringLiteral("value")].toDouble(), 12.4);
        }
    }
    // Comparing the whole list also shows that there is one report and one observation, and no
    // other resource with a status. HL7's single C becomes two words in FHIR, amended for the
    // report and corrected for the observation.
    EXPECT_EQ(statuses, (QStringList{"DiagnosticReport amended", "Observation corrected"}));
}

TEST_F(ExportTest, EveryDelimiterAndLineEndInATextReadsBackAsTyped)
{
    // The sixth text holds a ready-made \F\, which must come back as these three characters and
    // not as a bar. The seventh mixes CR, LF and CR LF, which must not be made alike.
    const QStringList texts = {QStringLiteral("field|separator"),
                               QStringLiteral("component^separator"),
                               QStringLiteral("repetition~separator"),
                               QStringLiteral("escape\\character"),
                               QStringLiteral("subcomponent&separator"),
                               QStringLiteral("all |^~\\& at once, \\F\\ written out"),
                               QStringLiteral("first line\rsecond line\nthird\r\nfourth"),
                               QStringLiteral("PEÑA µIU/mL 汉字 😀")};
    for (const QString &text : texts) {
        // The text goes into two columns so that it passes through both a component, the exam's
        // name in OBX-3, and a whole field, the remark in NTE-3. Bound parameters keep SQL from
        // reading its characters.
        m_lab.query(QStringLiteral("UPDATE tbLabResultCutOff SET Remarks = ?, ExamName = ? WHERE RequestNum = '24003' "
                                   "AND RowNumber = 1"),
                    {Value(text), Value(text)});
        // The change cleared the verification; the supervisor verifies again.
        verifyAgain("24003");
        // The second result is read as well, because a delimiter left bare damages what comes
        // after it: a bare CR would end the segment in the middle of the text.
        const Hl7Reading m = hl7("24003", {"OBX1.F3.R1.C2", "NTE2.F3", "OBX2.F3.R1.C1"});
        EXPECT_EQ(m["OBX1.F3.R1.C2"], text);
        EXPECT_EQ(m["NTE2.F3"], text);
        EXPECT_EQ(m["OBX2.F3.R1.C1"], QStringLiteral("AHBS")) << "a text spilled into the next result";
        // The count catches a text that breaks off and starts a segment of its own, or swallows
        // the one that follows.
        EXPECT_EQ(m.segments.count(QStringLiteral("OBX")), 3);

        const QJsonArray entries = bundle("24003").value(QStringLiteral("entry")).toArray();
        bool found = false;
        for (const QJsonValue &e : entries) {
            const QJsonObject r = e[QStringLiteral("resource")].toObject();
            // The observation is found by its item code, as its name is the very text under test.
            if (r[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("code")] == QStringLiteral("HBSAG")) {
                found = true;
                EXPECT_EQ(r[QStringLiteral("code")][QStringLiteral("text")].toString(), text);
                EXPECT_EQ(r[QStringLiteral("note")][0][QStringLiteral("text")].toString(), text);
            }
        }
        // Without this the loop would pass unnoticed if no entry had the code HBSAG, having
        // compared nothing.
        EXPECT_TRUE(found);
    }
}

TEST_F(ExportTest, AShortFormSendsItsTypedValuesAsNumbersOrTexts)
{
    // 24005 (thyroid profile, short form): values typed by hand, then verified.
    m_lab.query(QStringLiteral("INSERT INTO tbLabResultShortForm (RequestNum, ItemID, RowNumber, ExamName, PatientValue, "
                               "EmployeeCode, DateSaved) VALUES ('24005', 'TSH', 1, 'TSH', '5.80', 'MT001', "
                               "'2026-03-14 09:00:00'), ('24005', 'FT4', 2, 'Free T4', 'clotted, repeat', 'MT001', "
                               "'2026-03-14 09:00:00')"));
    verifyAgain("24005");
    const Hl7Reading m = hl7("24005", obxAccessors(2) + QStringList{"OBR.F25", "OBR.F4.R1.C2"});
    // No NTE follows either OBX: the rows were typed without a remark and have no cut-off from
    // which a reading could be made.
    EXPECT_EQ(m.segments, (QStringList{"MSH", "PID", "PV1", "ORC", "OBR", "OBX", "OBX"}));
    EXPECT_EQ(m["OBR.F4.R1.C2"], QStringLiteral("THYROID PROFILE"));
    EXPECT_EQ(m["OBX1.F3.R1.C1"], QStringLiteral("TSH"));
    // The type follows from the text itself: 5.80 is a number and goes as NM, "clotted, repeat" is
    // not and goes as ST.
    EXPECT_EQ(m["OBX1.F2"], QStringLiteral("NM"));
    EXPECT_EQ(m["OBX1.F5"], QStringLiteral("5.80"));
    // The unit and the range were not among the inserted columns, so they come from what the
    // laboratory already holds about the exam.
    EXPECT_EQ(m["OBX1.F6"], QStringLiteral("µIU/mL"));
    EXPECT_EQ(m["OBX1.F7"], QStringLiteral("0.35-4.94"));
    // 5.80 lies above the upper limit of 4.94, and still no H is worked out from the range.
    EXPECT_EQ(m["OBX1.F8.R1"], QString()) << "a typed value carries no analyser flag";
    EXPECT_EQ(m["OBX2.F3.R1.C1"], QStringLiteral("FT4"));
    EXPECT_EQ(m["OBX2.F2"], QStringLiteral("ST"));
    EXPECT_EQ(m["OBX2.F5"], QStringLiteral("clotted, repeat"));
    EXPECT_EQ(m["OBX2.F11"], QStringLiteral("F"));

    // Keyed by item code, so the checks below do not depend on the order of the entries.
    QHash<QString, QJsonObject> observations;
    for (const QJsonValue &e : bundle("24005").value(QStringLiteral("entry")).toArray()) {
        const QJsonObject r = e[QStringLiteral("resource")].toObject();
        if (r[QStringLiteral("resourceType")] == QStringLiteral("Observation"))
            observations.insert(r[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("code")].toString(), r);
    }
    // Stops here if one is missing, as value() would return an empty object for it and each later
    // check would fail less clearly.
    ASSERT_EQ(observations.size(), 2);
    const QJsonObject tsh = observations.value(QStringLiteral("TSH"));
    EXPECT_EQ(tsh[QStringLiteral("valueQuantity")][QStringLiteral("value")].toDouble(), 5.8);
    EXPECT_EQ(tsh[QStringLiteral("valueQuantity")][QStringLiteral("unit")].toString(), QStringLiteral("µIU/mL"));
    const QJsonObject range = tsh[QStringLiteral("referenceRange")][0].toObject();
    // The range 0.35-4.94 is taken apart into two numbers for FHIR, and its text is written with
    // blanks around the dash, unlike in OBX-7.
    EXPECT_EQ(range[QStringLiteral("low")][QStringLiteral("value")].toDouble(), 0.35);
    EXPECT_EQ(range[QStringLiteral("high")][QStringLiteral("value")].toDouble(), 4.94);
    EXPECT_EQ(range[QStringLiteral("text")].toString(), QStringLiteral("0.35 - 4.94"));
    // FHIR allows an Observation one value element, so a number excludes valueString here and a
    // text excludes valueQuantity below.
    EXPECT_FALSE(tsh.contains(QStringLiteral("valueString")));
    const QJsonObject ft4 = observations.value(QStringLiteral("FT4"));
    EXPECT_EQ(ft4[QStringLiteral("valueString")].toString(), QStringLiteral("clotted, repeat"));
    EXPECT_FALSE(ft4.contains(QStringLiteral("valueQuantity")));
}

// The elements FHIR R4 requires (cardinality 1..*) of the resources the
// bundle holds, and its references all resolving inside it.
void expectRequiredElements(const QJsonObject &bundle)
{
    EXPECT_EQ(bundle[QStringLiteral("resourceType")].toString(), QStringLiteral("Bundle"));
    EXPECT_EQ(bundle[QStringLiteral("type")].toString(), QStringLiteral("collection"));
    QSet<QString> fullUrls;
    QStringList references;
    // Walks objects and arrays to any depth and notes each "reference" it meets. It is a
    // std::function with a name because the lambda has to call itself.
    const std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &v) {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            if (o.contains(QStringLiteral("reference")))
                references << o[QStringLiteral("reference")].toString();
            for (const QJsonValue &child : o)
                collect(child);
        } else if (v.isArray()) {
            for (const QJsonValue &child : v.toArray())
                collect(child);
        }
    };
    const QStringList reportStatuses = {"registered", "partial", "preliminary", "final", "amended", "corrected", "appended",
                                        "cancelled", "entered-in-error", "unknown"};
    for (const QJsonValue &e : bundle[QStringLiteral("entry")].toArray()) {
        const QString fullUrl = e[QStringLiteral("fullUrl")].toString();
        EXPECT_TRUE(fullUrl.startsWith(QStringLiteral("urn:uuid:"))) << fullUrl.toStdString();
        // References are resolved by fullUrl, so a second entry with the same one would make its
        // target ambiguous.
        EXPECT_FALSE(fullUrls.contains(fullUrl)) << "twice: " << fullUrl.toStdString();
        fullUrls << fullUrl;
        const QJsonObject r = e[QStringLiteral("resource")].toObject();
        const QString type = r[QStringLiteral("resourceType")].toString();
        collect(r);
        if (type == QStringLiteral("DiagnosticReport") || type == QStringLiteral("Observation")) {
            EXPECT_TRUE(reportStatuses.contains(r[QStringLiteral("status")].toString())) << type.toStdString();
            const QJsonObject code = r[QStringLiteral("code")].toObject();
            // A code may do without codings if it has a text, but any coding it does have must
            // carry both system and code.
            EXPECT_TRUE(!code[QStringLiteral("coding")].toArray().isEmpty() || code.contains(QStringLiteral("text")));
            for (const QJsonValue &coding : code[QStringLiteral("coding")].toArray()) {
                EXPECT_FALSE(coding[QStringLiteral("system")].toString().isEmpty());
                EXPECT_FALSE(coding[QStringLiteral("code")].toString().isEmpty());
            }
            // FHIR's instant: to the second, with its offset.
            static const QRegularExpression instant(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"));
            // A time without an offset, such as 2026-03-14T10:20:30, or one with fractions of a
            // second does not match.
            EXPECT_TRUE(instant.match(r[QStringLiteral("issued")].toString()).hasMatch())
                << r[QStringLiteral("issued")].toString().toStdString();
        }
        if (type == QStringLiteral("Observation")) {
            // FHIR asks of a reference range that it hold at least one of low, high and text. An
            // observation without a range passes, since the loop then has nothing to visit.
            for (const QJsonValue &range : r[QStringLiteral("referenceRange")].toArray())
                EXPECT_TRUE(range.toObject().contains(QStringLiteral("low")) || range.toObject().contains(QStringLiteral("high")) ||
                            range.toObject().contains(QStringLiteral("text")));
            for (const QJsonValue &meaning : r[QStringLiteral("interpretation")].toArray())
                for (const QJsonValue &coding : meaning[QStringLiteral("coding")].toArray())
                    EXPECT_EQ(coding[QStringLiteral("system")].toString(),
                              QStringLiteral("http://terminology.hl7.org/CodeSystem/v3-ObservationInterpretation"));
        }
    }
    // Checked only after all entries are read, because a resource may refer to one that comes
    // later in the bundle.
    for (const QString &reference : references)
        EXPECT_TRUE(fullUrls.contains(reference)) << "unresolved: " << reference.toStdString();
}

TEST_F(ExportTest, TheFhirBundleHoldsTheReportItsObservationsAndWhoDidAndVerifiedThem)
{
    // The same request as in the HL7 test of the printed report, so the two formats are held
    // against the same values.
    const QJsonObject b = bundle("24003");
    expectRequiredElements(b);
    EXPECT_TRUE(b[QStringLiteral("timestamp")].toString().startsWith(QStringLiteral("2026-03-14T10:20:30")));

    // Indexes the resources by fullUrl, so that a reference can be followed to what it names.
    QHash<QString, QJsonObject> byUrl;
    QJsonObject report;
    QList<QJsonObject> observations;
    for (const QJsonValue &e : b[QStringLiteral("entry")].toArray()) {
        const QJsonObject r = e[QStringLiteral("resource")].toObject();
        byUrl.insert(e[QStringLiteral("fullUrl")].toString(), r);
        if (r[QStringLiteral("resourceType")] == QStringLiteral("DiagnosticReport"))
            report = r;
        if (r[QStringLiteral("resourceType")] == QStringLiteral("Observation"))
            observations << r;
    }
    // Follows a reference to the name behind it. A person's name is an array whose first item has
    // the text, an organisation's is a plain string. A reference that leads nowhere gives an empty
    // string.
    const auto nameOf = [&byUrl](const QJsonValue &reference) {
        const QJsonObject r = byUrl.value(reference[QStringLiteral("reference")].toString());
        return r.contains(QStringLiteral("name")) && r[QStringLiteral("name")].isArray()
                   ? r[QStringLiteral("name")][0][QStringLiteral("text")].toString()
                   : r[QStringLiteral("name")].toString();
    };
    EXPECT_EQ(report[QStringLiteral("status")].toString(), QStringLiteral("final"));
    EXPECT_EQ(report[QStringLiteral("identifier")][0][QStringLiteral("value")].toString(), QStringLiteral("24003"));
    EXPECT_EQ(report[QStringLiteral("code")][QStringLiteral("text")].toString(), QStringLiteral("HEPATITIS PROFILE"));
    EXPECT_EQ(report[QStringLiteral("result")].toArray().size(), 3);
    EXPECT_EQ(nameOf(report[QStringLiteral("resultsInterpreter")][0]), QStringLiteral("GRACE ADEYEMI, RMT"));
    QStringList performers;
    for (const QJsonValue &p : report[QStringLiteral("performer")].toArray())
        performers << nameOf(p);
    // Compared in order, with the hospital before the person.
    EXPECT_EQ(performers, (QStringList{"St. Brigid's General Hospital", "PETER KOWALSKI, RMT"}));
    const QJsonObject patient = byUrl.value(report[QStringLiteral("subject")][QStringLiteral("reference")].toString());
    EXPECT_EQ(patient[QStringLiteral("identifier")][0][QStringLiteral("value")].toString(), QStringLiteral("H000103"));
    EXPECT_EQ(patient[QStringLiteral("name")][0][QStringLiteral("family")].toString(), QStringLiteral("PEÑA"));
    // The patient's F of PID-8 is written out in FHIR, and the birth date below takes hyphens
    // where PID-7 has none.
    EXPECT_EQ(patient[QStringLiteral("gender")].toString(), QStringLiteral("female"));
    EXPECT_EQ(patient[QStringLiteral("birthDate")].toString(), QStringLiteral("1990-02-28"));

    struct Row
    {
        const char *item;
        double value;
        const char *unit;
        const char *codes; // the interpretation's codes in order
        const char *rangeText;
        // FHIR counts both bounds as part of the range. ">= 10.00" can therefore be a low of
        // 10.00, but "< 1.00" cannot be a high of 1.00, which would call 1.00 itself normal; it is
        // kept as text alone.
        bool hasLow, hasHigh;
    };
    // The readings of the HL7 rows in FHIR's codes: N is NEG here, and A~H is POS H.
    const Row rows[] = {{"HBSAG", 0.35, "S/CO", "NEG", "< 1.00", false, false},
                        {"AHBS", 125.6, "mIU/mL", "POS H", ">= 10.00", true, false},
                        {"HBEAG", 0.21, "S/CO", "NEG", "< 1.00", false, false}};
    // Must stop the test on another count, as the loop below indexes three observations.
    ASSERT_EQ(observations.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject &o = observations[i];
        const Row &r = rows[i];
        EXPECT_EQ(o[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("code")].toString(), QString::fromLatin1(r.item));
        EXPECT_EQ(o[QStringLiteral("status")].toString(), QStringLiteral("final")) << r.item;
        // The number drops the trailing zero that HL7 keeps, 125.6 for 125.60; both are the same
        // double.
        EXPECT_EQ(o[QStringLiteral("valueQuantity")][QStringLiteral("value")].toDouble(), r.value) << r.item;
        EXPECT_EQ(o[QStringLiteral("valueQuantity")][QStringLiteral("unit")].toString(), QString::fromLatin1(r.unit)) << r.item;
        QStringList codes;
        for (const QJsonValue &meaning : o[QStringLiteral("interpretation")].toArray())
            codes << meaning[QStringLiteral("coding")][0][QStringLiteral("code")].toString();
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QString::fromLatin1(r.codes)) << r.item;
        const QJsonObject range = o[QStringLiteral("referenceRange")][0].toObject();
        EXPECT_EQ(range[QStringLiteral("text")].toString(), QString::fromLatin1(r.rangeText)) << r.item;
        EXPECT_EQ(range.contains(QStringLiteral("low")), r.hasLow) << r.item;
        EXPECT_EQ(range.contains(QStringLiteral("high")), r.hasHigh) << r.item;
        QStringList observers;
        for (const QJsonValue &p : o[QStringLiteral("performer")].toArray())
            observers << nameOf(p);
        // Both people must be among the performers of each observation, in any order and possibly
        // beside others, unlike the report's list, which is compared whole.
        EXPECT_TRUE(observers.contains(QStringLiteral("GRACE ADEYEMI, RMT"))) << r.item;
        EXPECT_TRUE(observers.contains(QStringLiteral("PETER KOWALSKI, RMT"))) << r.item;
    }
}

} // namespace
