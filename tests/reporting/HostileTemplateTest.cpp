// The table of hostile values in the report: as a value printed by a
// template, and written into a template file itself (as text, as a tag, as a
// section). A value prints as text, never read as markup or tags and never
// changing the report around it; a template holding one prints it or is
// refused naming the file and the line; no file is written by either.
#include "HostileValues.h"
#include "ReportFixture.h"

#include "automation/AutomationError.h"
#include "reporting/Report.h"
#include "reporting/ReportEngine.h"
#include "reporting/ReportTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <QLocale>

#include <gtest/gtest.h>

using tessaly::automation::AutomationError;
using tessaly::reporting::ReportEngine;
using tessaly::testing::HostileValue;
using tessaly::testing::ReportFixture;

namespace {

// Every file under `root` but the laboratory's own database files, which
// SQLite writes beside them as it works, as one text a failure can show.
std::string everyFile(const ReportFixture &fixture)
{
    QStringList files;
    QDirIterator it(fixture.filePath(QString()), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // pdftotext reads the drawn report from rendered.pdf, the test's own file.
        if (!file.startsWith(fixture.labFolder() + QLatin1Char('/')) && !file.endsWith(QStringLiteral("/rendered.pdf")))
            files << file;
    }
    files.sort();
    return files.join(QLatin1Char('\n')).toStdString();
}

// Whether pdftotext can be expected to give the value back as it stands: one
// short line of characters every font of the templates draws.
bool printsAsItStands(const QString &value)
{
    if (!tessaly::testing::typeable(value) || value.size() > 60)
        return false;
    for (const QChar c : value)
        if (c.isSurrogate())
            return false;
    return true;
}

QString shippedTemplate()
{
    QFile original(ReportFixture::templatePath());
    return original.open(QIODevice::ReadOnly) ? QString::fromUtf8(original.readAll()) : QString();
}

// Opens the template as the result printing does and draws it.
QString rendered(const ReportFixture &fixture, const QString &path, const QStringList &values)
{
    const auto report = ReportEngine().openReport(path, 1);
    for (auto &table : report->tables()) {
        table.moveToDatabase(QStringLiteral("LABORATORY"));
        table.setLogOnInfo(fixture.server(), QStringLiteral("LABORATORY"), QString(), QString());
    }
    report->setParameterValues(values);
    return fixture.pdfText(report->renderPdf().pdf);
}

class HostileReport : public ::testing::TestWithParam<HostileValue>
{
protected:
    ReportFixture fixture;
};

TEST_P(HostileReport, AsAPrintedValueItIsTextAndLeavesTheReportAsItWas)
{
    const QString hostile = GetParam().value;
    const std::string before = everyFile(fixture);
    const auto report = fixture.openReport({hostile, QStringLiteral("R1"), QStringLiteral("2")});
    QString text;
    try {
        text = fixture.pdfText(report->renderPdf().pdf);
    } catch (const AutomationError &e) {
        // Only a value too long for the page header it is printed in, named so.
        EXPECT_GT(hostile.size(), 1000) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("with the values printed in them"))) << e.description().toStdString();
        EXPECT_EQ(everyFile(fixture), before);
        return;
    }
    if (printsAsItStands(hostile)) {
        EXPECT_TRUE(text.contains(hostile)) << text.toStdString();
    }
    // A value past the 4,000 characters a report prints of one value prints
    // its beginning and says how much was left out; its header may then take
    // a second page.
    const int longest = 4000;
    if (hostile.size() > longest) {
        const int leftOut = int(hostile.mid(longest).toUcs4().size());
        EXPECT_TRUE(text.simplified().contains(QStringLiteral("\u2026 %1 more characters not printed]")
                                      .arg(QLocale(QLocale::English).toString(leftOut))))
            << text.left(300).toStdString();
    }
    const int pages = hostile.size() > longest ? int(text.count(QStringLiteral(" of 2"))) : 1;
    // The report around it is the report of request R1, every part in place
    // once: no tag in the value was read and no markup closed the page's own.
    for (const char *expected : {"Request R1 mode [2]", "First exam: Hematology index", "Glucose 1"})
        EXPECT_EQ(text.count(QString::fromUtf8(expected)), 1) << expected << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Page 1 of %1").arg(pages)), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("St. Mary & Joseph")), pages) << text.toStdString();
    EXPECT_EQ(everyFile(fixture), before);
}

TEST_P(HostileReport, WrittenIntoATemplateItPrintsOrIsRefusedNamingTheLine)
{
    const QString hostile = GetParam().value;
    const QString shipped = shippedTemplate();
    ASSERT_FALSE(shipped.isEmpty());
    const QString body = QStringLiteral("[body]\n");
    struct Place
    {
        const char *name;
        QString text;
        bool mustPrint; // text outside any tag: the template is fine, the text prints
    };
    const QList<Place> places{
        {"AsText", QString(shipped).replace(body, body + QStringLiteral("<p>%1</p>\n").arg(hostile)),
         !hostile.contains(QStringLiteral("{{"))},
        {"AsTag", QString(shipped).replace(body, body + QStringLiteral("<p>{{%1}}</p>\n").arg(hostile)), false},
        {"AsSection", QString(shipped).replace(body, body + QStringLiteral("{{#%1}}in{{/%1}}\n").arg(hostile)), false},
        {"AsTitle", QString(shipped).replace(QStringLiteral("title Test Result Report"), QStringLiteral("title ") + hostile),
         false},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        const QString path = fixture.writeTemplate(QStringLiteral("Hostile.RPT"), place.text);
        const std::string before = everyFile(fixture);
        QString text;
        try {
            text = rendered(fixture, path, {QStringLiteral("Central Laboratory"), QStringLiteral("R1"), QStringLiteral("2")});
        } catch (const AutomationError &e) {
            // Plain text prints unless it holds a NUL, which no text file
            // does; tags and names are the template's own and may be refused.
            // Either way the file and the line are named.
            if (place.mustPrint && hostile.contains(QChar(0)))
                EXPECT_TRUE(e.description().contains(QStringLiteral("NUL byte"))) << e.description().toStdString();
            else
                EXPECT_FALSE(place.mustPrint) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("line "))) << e.description().toStdString();
            EXPECT_EQ(everyFile(fixture), before);
            continue;
        }
        if (place.mustPrint && printsAsItStands(hostile) && !hostile.contains(QLatin1Char('<'))) {
            EXPECT_TRUE(text.contains(hostile)) << text.toStdString();
        }
        EXPECT_EQ(text.count(QStringLiteral("Request R1 mode [2]")), 1) << text.toStdString();
        EXPECT_EQ(everyFile(fixture), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileReport, ::testing::ValuesIn(tessaly::testing::hostileValues()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
