// The fax folder as the laboratory's hospital header holds it, hostile: the
// export of a request marked for e-mail writes its one PDF into the folder
// named, a full and plain path of a folder of its own, or is refused with a
// message naming the folder and why; no file is written anywhere else.
#include "HostileValues.h"
#include "ReportFixture.h"
#include "ResultReportLab.h"

#include "component/SessionState.h"
#include "reporting/ReportProcedures.h"
#include "widgets/MessageBoxService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::testing::ReportFixture;
using tessaly::testing::ResultReportLab;
using widgets::MessageRequest;
using widgets::ScopedMessageAnswerer;

namespace {

int answerOk(const MessageRequest &) { return widgets::MessageAnswer::Ok; }

// Every file under `root`, and the PDF files of the working folder, where a
// relative fax folder would lead.
QStringList everyFile(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files << QDir::current().entryList({QStringLiteral("*.pdf")}, QDir::Files);
    files.sort();
    return files;
}

struct FaxFolderCase
{
    std::string name;
    QString faxPath;
    QString why; // empty: exported into faxPath
};

class HostileFaxFolder : public ::testing::Test
{
protected:
    HostileFaxFolder()
    {
        QDir().mkpath(m_elsewhere);
        QDir().mkpath(lab.filePath(QStringLiteral("sub")));
        QFile::link(m_elsewhere, lab.filePath(QStringLiteral("fax-link")));
    }

    // Sets the hospital header's fax folder, opens request 24002 (marked for
    // e-mail) as Show_ResultEntry does and exports it.
    void exportWith(const FaxFolderCase &c)
    {
        SCOPED_TRACE(c.name);
        lab.exec(QStringLiteral("UPDATE tbHospitalInfo SET FaxPath = ?"), {c.faxPath});
        lab.openRequest(QStringLiteral("24002"));
        ASSERT_EQ(component::SessionState::current().FaxPath, c.faxPath.trimmed());
        const QStringList before = everyFile(lab.path());
        reporting::Load_DeliveryFlags();
        QList<MessageRequest> shown;
        {
            ScopedMessageAnswerer answers(answerOk);
            reporting::Export_Report();
            shown = widgets::MessageBoxService::shown();
        }
        ASSERT_EQ(shown.size(), 1);
        QStringList after = everyFile(lab.path());
        if (c.why.isEmpty()) {
            EXPECT_TRUE(shown.first().text.startsWith(QStringLiteral("Result is now ready for Email.")))
                << shown.first().text.toStdString();
            const QString exported = QDir(c.faxPath).filePath(QStringLiteral("24002.pdf"));
            EXPECT_TRUE(after.removeOne(exported)) << exported.toStdString();
            EXPECT_TRUE(ReportFixture::pdfText(exported).contains(QStringLiteral("MÜLLER, HANS")));
            QFile::remove(exported);
        } else {
            EXPECT_TRUE(shown.first().text.contains(c.why)) << shown.first().text.toStdString();
            EXPECT_EQ(shown.first().icon, widgets::MessageIcon::Critical);
        }
        EXPECT_EQ(after, before);
    }

    ResultReportLab lab;
    const QString m_elsewhere = lab.filePath(QStringLiteral("elsewhere"));
};

TEST_F(HostileFaxFolder, PathsThatLeadElsewhereAreRefusedNamingWhy)
{
    const QList<FaxFolderCase> cases{
        {"Own", lab.faxFolder(), {}},
        {"OwnWithSeparatorAtTheEnd", lab.faxFolder() + QLatin1Char('/'), {}},
        // The laboratory may keep its fax folder anywhere: it is used as named.
        {"AbsoluteElsewhere", m_elsewhere, {}},
        {"Parent", QStringLiteral("../fax"), QStringLiteral("is not a full path")},
        {"Relative", QStringLiteral("fax"), QStringLiteral("is not a full path")},
        {"ThroughParent", lab.filePath(QStringLiteral("sub/../elsewhere")), QStringLiteral("runs through")},
        {"ThroughDot", lab.filePath(QStringLiteral("./elsewhere")), QStringLiteral("runs through")},
        {"Link", lab.filePath(QStringLiteral("fax-link")), QStringLiteral("is a symbolic link")},
        {"Missing", lab.filePath(QStringLiteral("no-such-folder")), QStringLiteral("does not exist")},
        {"AFileNotAFolder", QStringLiteral("/etc/passwd"), QStringLiteral("does not exist")},
    };
    for (const FaxFolderCase &c : cases)
        exportWith(c);
}

// The table of hostile values as the fax folder: as text none of them names
// a folder that is there, and each is refused naming the folder.
TEST_F(HostileFaxFolder, HostileValuesAreRefusedNamingWhy)
{
    for (const auto &hostile : tessaly::testing::hostileValues()) {
        // The server's text holds no NUL: no laboratory there can hold such a folder.
        if (lab.onServer() && hostile.value.contains(QChar(0)))
            continue;
        const bool relative = QDir::isRelativePath(hostile.value.trimmed());
        exportWith({hostile.name, hostile.value,
                    relative ? QStringLiteral("is not a full path") : QStringLiteral("does not exist")});
    }
}

} // namespace
