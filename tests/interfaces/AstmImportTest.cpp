// Analyser messages imported into a real laboratory of each engine: what the
// downloaded results hold afterwards, a message refused whole, a second
// import that changes nothing, and tessaly-host's import and listen commands
// as a laboratory runs them (the listener only on loopback, every wait
// bounded).
#include "AstmSamples.h"
#include "LaboratoryFixture.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "interfaces/astm/AstmError.h"
#include "interfaces/astm/AstmFrame.h"
#include "interfaces/astm/AstmImport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <memory>

namespace {

using tessaly::db::Value;
using tessaly::interfaces::AstmError;
using tessaly::interfaces::AstmFrame;
using tessaly::interfaces::AstmImport;
using tessaly::testing::astmSample;
using tessaly::testing::LaboratoryFixture;
namespace AstmControl = tessaly::interfaces::AstmControl;

const QByteArray Header = "H|\\^&|||AX1|||||||P||20240105093000\r";
// Builds one complete message, each record ended by a carriage return: header, patient, order, the
// given results and terminator. With one result that makes five records, with two it makes six;
// the record numbers expected in refusals are counted from this.
QByteArray message(const QByteArray &sample, const QByteArray &results)
{
    return Header + "P|1||||DOE^JANE\rO|1|" + sample + "||^^^HBSAG\r" + results + "L|1|N\r";
}

// Works on a laboratory without demo data, so every row counted in the downloaded results was put
// there by the test itself.
class AstmImportTest : public ::testing::Test
{
protected:
    LaboratoryFixture m_lab{{.demoData = false}};
    // Declared after m_lab because it is made from it; members are destroyed in reverse order, so
    // the connection goes before the laboratory does.
    std::unique_ptr<tessaly::db::Connection> m_conn = m_lab.connect();

    // Makes a new importer for each call, so what a second import recognises as already there must
    // come from the database and not from the importer's memory. Without an instrument the results
    // are kept under the sender named in the header.
    QList<AstmImport::Outcome> import(const QByteArray &input, const QString &instrument = {})
    {
        return AstmImport(*m_conn, instrument).importInput(input);
    }

    // The condition is pasted into the statement as it stands, while the values are bound to its
    // question marks in order. Without arguments it counts the whole table.
    int rows(const QString &condition = QStringLiteral("1 = 1"), const QList<Value> &values = {}) const
    {
        return int(m_lab.query(QStringLiteral("SELECT COUNT(*) FROM tbLabInstrumentDLResult WHERE ") + condition, values)
                       .field(0)
                       .toInteger());
    }

    // Every column the import writes of the one row of an item, as text.
    QStringList row(const QString &instrument, const QString &sample, const QString &item) const
    {
        const auto rs = m_lab.query(QStringLiteral("SELECT InstrumentID, SampleNum, ResultDate, PatientName, ItemID, "
                                                   "TestName, result, Unit, Flag, ReferenceRange, Operator FROM "
                                                   "tbLabInstrumentDLResult WHERE InstrumentID = ? AND SampleNum = ? "
                                                   "AND ItemID = ?"),
                                    {instrument, sample, item});
        QStringList texts;
        // Anything but exactly one match comes back as a text such as "2 rows", so the caller's
        // comparison fails and prints the count.
        if (rs.recordCount() != 1)
            return {QStringLiteral("%1 rows").arg(rs.recordCount())};
        for (int i = 0; i < rs.columnCount(); ++i)
            texts << rs.field(i).toText();
        return texts;
    }
};

TEST_F(AstmImportTest, TheCapturesResultsLandInTheDownloadedResultsAsSent)
{
    REQUIRE_ASTM_SAMPLES();
    // The expected row has the column order of row(); its elements 0, 1 and 4 are the instrument,
    // sample and item, and also serve as the key to look it up by.
    struct Case { const char *file; int results; QStringList row; };
    const Case cases[] = {
        {"cobas_c311.txt", 7, {"c311", "11625", "2024-02-03 13:20:11", "", "712/", "", "4.1", "umol/l", "L", "", ""}},
        {"cobas_c111.txt", 1, {"SENAITE", "T20 10134GA D28", "2023-08-03 13:17:00", "", "413", "", "40.13", "g/L", "N", "", "$SYS$"}},
        {"sysmex_xn550.txt", 41, {"XN-550", "27", "2024-06-27 13:54:07", "Jim Brown", "EO%", "", "22.1", "%", "H", "", ""}},
        {"dca_vantage.txt", 3, {"DCA VANTAGE", "660", "2024-08-20 15:10:30", "", "Alb", "", "63.7", "mg/L", "", "", ""}},
    };
    for (const Case &c : cases) {
        const QList<AstmImport::Outcome> outcomes = import(astmSample(QString::fromLatin1(c.file)));
        // Asserted, not just expected, because the next lines index the first outcome.
        ASSERT_EQ(outcomes.size(), 1) << c.file;
        EXPECT_FALSE(outcomes[0].refusal.has_value()) << c.file << ": " << AstmImport::describe(outcomes[0]).toStdString();
        EXPECT_EQ(outcomes[0].written, c.results) << c.file;
        // The rows of all captures gather in one table over the loop, so each count is limited to
        // the instrument of its own file.
        EXPECT_EQ(rows(QStringLiteral("InstrumentID = ?"), {c.row[0]}), c.results) << c.file;
        EXPECT_EQ(row(c.row[0], c.row[1], c.row[4]), c.row) << c.file;
    }
}

TEST_F(AstmImportTest, ASecondImportOfTheSameMessagesChangesNothing)
{
    REQUIRE_ASTM_SAMPLES();
    // Two captures joined into one input make two messages: 7 results from the c311 and 20 from
    // the other, 27 in all.
    const QByteArray input = astmSample(QStringLiteral("sysmex_xp100.txt")) + astmSample(QStringLiteral("cobas_c311.txt"));
    ASSERT_EQ(import(input).size(), 2);
    // Every column is taken, the row's id included, so a second import that deleted rows and
    // inserted them again under new ids would be noticed even if the results read the same.
    const auto before = m_lab.query(QStringLiteral("SELECT * FROM tbLabInstrumentDLResult ORDER BY DLResultID"));
    ASSERT_EQ(before.recordCount(), 27);
    const QList<AstmImport::Outcome> again = import(input);
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].written + again[1].written, 0);
    EXPECT_EQ(again[0].alreadyThere + again[1].alreadyThere, 27);
    const auto after = m_lab.query(QStringLiteral("SELECT * FROM tbLabInstrumentDLResult ORDER BY DLResultID"));
    // Equal counts are required before the loop, which indexes both sets with the row numbers of
    // the second.
    ASSERT_EQ(after.recordCount(), before.recordCount());
    for (int r = 0; r < after.recordCount(); ++r)
        for (int c = 0; c < after.columnCount(); ++c)
            EXPECT_EQ(after.rows()[r][c].toText(), before.rows()[r][c].toText()) << "row " << r << " column " << c;
}

TEST_F(AstmImportTest, AMalformedMessageWritesNothingOfItAndTheOthersAreWritten)
{
    const QByteArray good1 = message("101", "R|1|^^^HBSAG|0.52|S/CO||N||F\r");
    // Its first result is fine; its second's date is no date.
    const QByteArray bad = message("102", "R|1|^^^HBSAG|0.47|S/CO||N||F\rR|2|^^^AHCV|0.12|S/CO||N||F||||20241399\r");
    const QByteArray good3 = message("103", "R|1|^^^HBSAG|1.52|S/CO||H||F\r");
    const QList<AstmImport::Outcome> outcomes = import(good1 + bad + good3);
    ASSERT_EQ(outcomes.size(), 3);
    EXPECT_FALSE(outcomes[0].refusal.has_value());
    ASSERT_TRUE(outcomes[1].refusal.has_value());
    // Records are counted through the whole input, not within a message. The first message has
    // records 1 to 5, so the bad one starts at 6 and its second result is record 10; the date is
    // field 13, with the record type counted as field 1.
    EXPECT_EQ(outcomes[1].refusal->where(), "record 10 (R), field 13");
    EXPECT_EQ(AstmImport::describe(outcomes[1]),
              "Message 2 (record 6) refused, nothing of it written: record 10 (R), field 13: \"20241399\" is no date "
              "and time (YYYYMMDDHHMMSS)");
    EXPECT_FALSE(outcomes[2].refusal.has_value());
    // Not even the good first result of sample 102 may remain: a message is written whole or not
    // at all.
    EXPECT_EQ(rows(QStringLiteral("SampleNum = ?"), {QStringLiteral("102")}), 0);
    EXPECT_EQ(rows(), 2);
    // This result has no time of its own and takes the header's, 09:30:00. The name sent as
    // DOE^JANE is kept with a space between its parts.
    EXPECT_EQ(row(QStringLiteral("AX1"), QStringLiteral("103"), QStringLiteral("HBSAG")),
              (QStringList{"AX1", "103", "2024-01-05 09:30:00", "DOE JANE", "HBSAG", "", "1.52", "S/CO", "H", "", ""}));
}

// Damage to the framing weighs more than a malformed record: it refuses the whole input, so the
// intact first transmission is not written either.
TEST_F(AstmImportTest, BadFramingWritesNothingOfTheInput)
{
    QByteArray input(1, AstmControl::ENQ);
    input += AstmFrame::build(1, message("101", "R|1|^^^HBSAG|0.52|S/CO||N||F\r"), true);
    input += AstmControl::EOT;
    input += AstmControl::ENQ;
    QByteArray second = AstmFrame::build(1, message("102", "R|1|^^^HBSAG|0.52|S/CO||N||F\r"), true);
    // A frame ends with two checksum digits, a carriage return and a line feed, so the third byte
    // from the end is the second digit. Swapping F for E, and anything else for F, makes sure that
    // it really changes.
    second[second.size() - 3] = second[second.size() - 3] == 'F' ? 'E' : 'F';
    input += second;
    // Thrown to the caller and not returned as an outcome, since no message of the input was
    // taken.
    EXPECT_THROW(import(input), AstmError);
    EXPECT_EQ(rows(), 0);
}

TEST_F(AstmImportTest, EveryDelimiterAndAnyScriptAreKeptAsTheAnalyserMeantThem)
{
    // Inside a field, &F& stands for the field delimiter, &R& for the repeat, &S& for the
    // component and &E& for the escape character itself, so the value reads a|b\c^d&e. &X...&
    // holds bytes in hexadecimal: C2B5 is the micro sign in UTF-8. The blanks around HIVAG must
    // survive too.
    const QList<AstmImport::Outcome> outcomes =
        import(message("101", "R|1|^^^ HIVAG |a&F&b&R&c&S&d&E&e|&XC2B5&g/L|&XE2889E&||F||||20240105091500\r"));
    ASSERT_EQ(outcomes.size(), 1);
    ASSERT_FALSE(outcomes[0].refusal.has_value()) << outcomes[0].refusal->message().toStdString();
    EXPECT_EQ(row(QStringLiteral("AX1"), QStringLiteral("101"), QStringLiteral(" HIVAG ")),
              (QStringList{"AX1", "101", "2024-01-05 09:15:00", "DOE JANE", " HIVAG ", "", "a|b\\c^d&e",
                           QString::fromUtf8("\xC2\xB5g/L"), "", QString::fromUtf8("\xE2\x88\x9E"), ""}));
}

TEST_F(AstmImportTest, AResultIsFiledUnderTheOrderOfItsSamplesWorklistRowOfTheDay)
{
    // Sample 101 has an order on each of two days, the second with blanks around its number, which
    // must not prevent the match. Sample 102 has an order on another analyser only.
    m_lab.query(QStringLiteral("INSERT INTO tbLabInstrumentHemaWorkList (InstrumentID, refnum, SampleNumber, orderdate) "
                               "VALUES ('AX1', 'R-OTHER-DAY', '101', '2024-01-04'), ('AX1', 'R-24-1001', ' 101 ', "
                               "'2024-01-05'), ('AX2', 'R-OTHER-ANALYSER', '102', '2024-01-05')"));
    struct Case { const char *sample; const char *when; const char *refnum; };
    // The first two times are the last and the first second of 5 January, and both get that day's
    // order. Midnight of 6 January is already outside it and gets none. Sample 102 gets none
    // because the messages come from AX1 while its order belongs to AX2.
    for (const Case &c : {Case{"101", "20240105235959", "R-24-1001"}, Case{"101", "20240105000000", "R-24-1001"},
                          Case{"101", "20240104120000", "R-OTHER-DAY"}, Case{"101", "20240106000000", ""},
                          Case{"102", "20240105120000", ""}}) {
        import(message(c.sample, QByteArray("R|1|^^^HBSAG|0.52|S/CO||N||F||||") + c.when + "\r"));
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(c.when), QStringLiteral("yyyyMMddHHmmss"));
        // The rows of all five cases stay in the table, but no two share both sample and time, so
        // the pair picks out one. COALESCE turns a missing order number into the empty text the
        // cases expect.
        EXPECT_EQ(m_lab.query(QStringLiteral("SELECT COALESCE(RefNum, '') FROM tbLabInstrumentDLResult WHERE SampleNum = ? "
                                             "AND ResultDate = ?"),
                              {QString::fromLatin1(c.sample), when})
                      .field(0)
                      .toText(),
                  c.refnum)
            << c.sample << " at " << c.when;
    }
}

TEST_F(AstmImportTest, TheResultEntryFindsTheImportedRunsAsItFindsTheAnalysersDownloads)
{
    // Two runs of HBSAG (the rerun at 09:20 replaces the first) and one of
    // AHCV, read as the result entry reads a sample's downloads.
    import(message("101", "R|1|^^^HBSAG|0.52|S/CO|< 1.00|N||F||MT001||20240105090100\r"
                          "R|2|^^^AHCV|1.12|S/CO|< 1.00|H||F||MT001||20240105090200\r"
                          "R|3|^^^HBSAG|0.47|S/CO|< 1.00|L||F||MT002||20240105092000\r"));
    import(message("101", "R|1|^^^HBSAG|9.99|S/CO||HH||F||||20240104090000\r")); // the day before
    // The date is written month first and means 5 January. The run of 4 January must not count:
    // HBSAG is expected with 2 runs and not 3, and with 0.47 from 09:20, not 9.99.
    tessaly::db::Recordset rs = tessaly::db::LabContract::instrumentAxsymSample(
        *m_conn, QStringLiteral("1"), QStringLiteral("01/05/2024"), QStringLiteral("AX1"), QStringLiteral("101"), QString());
    QStringList seen;
    for (; !rs.eof(); rs.moveNext())
        seen << QStringLiteral("%1 %2 %3 %4 runs %5")
                    .arg(rs.field(QStringLiteral("ItemID")).toText(), rs.field(QStringLiteral("result")).toText(),
                         rs.field(QStringLiteral("Flag")).toText(), rs.field(QStringLiteral("ReferenceRange")).toText(),
                         rs.field(QStringLiteral("Runs")).toText());
    // Sorted because the order in which the items come back is not part of what is checked.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"AHCV 1.12 H < 1.00 runs 1", "HBSAG 0.47 L < 1.00 runs 2"}));
}

// A given instrument replaces the sender named in the header; without one, the same capture is
// kept under DCA VANTAGE.
TEST_F(AstmImportTest, TheInstrumentGivenIsTheOneTheResultsAreKeptUnder)
{
    REQUIRE_ASTM_SAMPLES();
    import(astmSample(QStringLiteral("dca_vantage.txt")), QStringLiteral("AX1"));
    EXPECT_EQ(rows(QStringLiteral("InstrumentID = ?"), {QStringLiteral("AX1")}), 3);
    // The same count without a condition shows that nothing was filed under the analyser's own
    // name as well.
    EXPECT_EQ(rows(), 3);
}

// tessaly-host itself, on the fixture's laboratory through the connection settings.
class AstmHostTest : public AstmImportTest
{
protected:
    static QString host() { return QStringLiteral(TESSALY_HOST_PROGRAM); }

    struct Run { int exitCode; QString out; QString err; };
    // Every wait has a limit. A program that does not start or finish gives -1 with the reason in
    // err, so the test fails on the exit code with that reason printed instead of hanging.
    Run run(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        process.start(host(), arguments);
        if (!process.waitForStarted(10000))
            return {-1, {}, QStringLiteral("did not start")};
        process.write(input);
        // An import from "-" has to see the end of its input to know that it has everything.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished(5000);
            return {-1, {}, QStringLiteral("did not finish")};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

TEST_F(AstmHostTest, ImportTakesAFileOrStandardInputAndExitsWithOneWhenSomethingWasRefused)
{
    REQUIRE_ASTM_SAMPLES();
    const QString c311 = QDir(tessaly::testing::astmSamplesFolder()).filePath(QStringLiteral("cobas_c311.txt"));
    Run first = run({QStringLiteral("import"), c311});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, "Message 1 (record 1): 7 result(s) of sample 11625 from c311 written, 0 there already\n");
    // The same capture now comes through standard input. Results already there are no refusal, so
    // the exit code stays 0 although nothing is written.
    Run again = run({QStringLiteral("import"), QStringLiteral("-")}, astmSample(QStringLiteral("cobas_c311.txt")));
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, "Message 1 (record 1): 0 result(s) of sample 11625 from c311 written, 7 there already\n");
    EXPECT_EQ(rows(), 7);

    // Here the framing is accepted and the message itself is refused, so the error names the
    // message and its record. The next capture fails in its framing, and the error says that
    // nothing of the input was imported.
    Run mock = run({QStringLiteral("import"), QStringLiteral("-")}, astmSample(QStringLiteral("mini_vidas_mock.txt")));
    EXPECT_EQ(mock.exitCode, 1);
    EXPECT_TRUE(mock.err.contains("Message 1 (record 1) refused, nothing of it written: record 1 (H): \"\\\" is both the "
                                  "repeat and the component delimiter"))
        << mock.err.toStdString();
    Run vidas = run({QStringLiteral("import"), QStringLiteral("-")}, astmSample(QStringLiteral("mini_vidas.txt")));
    EXPECT_EQ(vidas.exitCode, 1);
    EXPECT_TRUE(vidas.err.contains("Nothing was imported: frame 1 at byte 1: the frame number is 0x1E")) << vidas.err.toStdString();
    Run missing = run({QStringLiteral("import"), m_lab.filePath(QStringLiteral("nowhere.txt"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("nowhere.txt cannot be read")) << missing.err.toStdString();
    // Still the seven of the first import: none of the refused inputs added a row.
    EXPECT_EQ(rows(), 7);
}

// A client of the listener on loopback, every read bounded in time.
class Analyser
{
public:
    // Does not report a failure itself; the test has to ask connected() before it sends anything.
    explicit Analyser(quint16 port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{10, 0};
        // With this limit recv gives up after ten seconds, so a listener that never answers makes
        // the test fail instead of blocking it.
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in where = {};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr *>(&where), sizeof where) == 0;
    }
    ~Analyser() { ::close(m_socket); }
    bool connected() const { return m_connected; }

    // Sends bytes and returns the one-byte answer (empty when none came in time).
    QByteArray send(const QByteArray &bytes)
    {
        ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        char answer = 0;
        // A timeout, an error and a connection closed by the listener all give an empty array,
        // which equals neither ACK nor NAK.
        return ::recv(m_socket, &answer, 1, 0) == 1 ? QByteArray(1, answer) : QByteArray();
    }
    // For bytes that get no answer, such as EOT, where send() would wait out its ten seconds.
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the whole test program.
    void sendOnly(const QByteArray &bytes) { ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }

private:
    int m_socket = -1;
    bool m_connected = false;
};

TEST_F(AstmHostTest, ListenAnswersTheAnalyserImportsEachTransmissionAndStopsOnASignal)
{
    // Both rounds use the same laboratory, each with a listener process of its own.
    for (const int stop : {SIGTERM, SIGINT}) {
        QProcess process;
        // Port 0 lets the system choose a free port, so the test cannot collide with another
        // program; the banner tells which one it was.
        process.start(host(), {QStringLiteral("listen"), QStringLiteral("0")});
        ASSERT_TRUE(process.waitForStarted(10000));
        QString banner;
        // Reads on until the line is complete, because a first read could end in the middle of the
        // port number.
        for (QDeadlineTimer deadline(20000); !banner.contains('\n') && !deadline.hasExpired();)
            if (process.waitForReadyRead(1000))
                banner += QString::fromUtf8(process.readAllStandardOutput());
        ASSERT_TRUE(banner.startsWith("Listening on 127.0.0.1:")) << banner.toStdString()
                                                                   << process.readAllStandardError().toStdString();
        // The port is what follows the last colon, once the line end is trimmed off.
        const quint16 port = quint16(banner.trimmed().section(':', -1).toUInt());
        {
            Analyser analyser(port);
            ASSERT_TRUE(analyser.connected());
            // Gives each round its own sample, 215 for SIGTERM (15) and 202 for SIGINT (2), so the
            // second round cannot take the first one's row for its own.
            const QByteArray sample = QByteArray::number(200 + stop);
            EXPECT_EQ(analyser.send(QByteArray(1, AstmControl::ENQ)), QByteArray(1, AstmControl::ACK));
            QByteArray frame = AstmFrame::build(1, message(sample, "R|1|^^^HBSAG|0.52|S/CO||N||F\r"), true);
            QByteArray damaged = frame;
            // Byte 10 lies in the text of the frame, so the checksum no longer fits it. The
            // listener has to answer NAK and then accept the undamaged frame under the same
            // number, as when an analyser repeats it.
            damaged[10] = damaged[10] == 'X' ? 'Y' : 'X';
            EXPECT_EQ(analyser.send(damaged), QByteArray(1, AstmControl::NAK));
            EXPECT_EQ(analyser.send(frame), QByteArray(1, AstmControl::ACK));
            analyser.sendOnly(QByteArray(1, AstmControl::EOT));
            bool imported = false;
            // Nothing is sent back after EOT, so the only sign of the import is the row itself:
            // the table is asked every 50 ms for up to 20 seconds.
            for (QDeadlineTimer deadline(20000); !imported && !deadline.hasExpired(); QThread::msleep(50))
                imported = rows(QStringLiteral("SampleNum = ?"), {QString::fromLatin1(sample)}) == 1;
            EXPECT_TRUE(imported) << process.readAllStandardError().toStdString();
        }
        ::kill(pid_t(process.processId()), stop);
        ASSERT_TRUE(process.waitForFinished(20000));
        // A process that did not handle the signal would be ended by it, and Qt would report that
        // as a crash exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        // The banner was already taken from the stream above, so it is put back in front of the
        // rest.
        const QString out = banner + QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(out.contains("1 result(s) of sample")) << out.toStdString();
        EXPECT_TRUE(out.endsWith(QStringLiteral("Stopped by signal %1\n").arg(stop))) << out.toStdString();
        const QString log = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(log.contains("Frame 1 refused, answered NAK: the checksum reads")) << log.toStdString();
    }
}

TEST_F(AstmHostTest, ListenRefusesAPortThatIsNoNumberAndAnAddressThatIsNoAddress)
{
    // The number must be refused and not cut to 16 bits, which would turn 70000 into port 4464.
    const Run port = run({QStringLiteral("listen"), QStringLiteral("70000")});
    EXPECT_EQ(port.exitCode, 2) << port.err.toStdString();
    EXPECT_TRUE(port.err.contains("PORT takes a number from 0 to 65535")) << port.err.toStdString();
    // Port 0 is valid, so the address is the only thing left to refuse. This ends with 1, while
    // the bad port number ends with 2.
    const Run address = run({QStringLiteral("listen"), QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("nowhere")});
    EXPECT_EQ(address.exitCode, 1);
    EXPECT_TRUE(address.err.contains("\"nowhere\" is no IPv4 address")) << address.err.toStdString();
}

} // namespace
