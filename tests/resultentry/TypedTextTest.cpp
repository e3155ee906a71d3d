// Text is stored as it was typed, or refused: half of a character pair (a
// lone UTF-16 surrogate) committed into a box, and remarks longer than the
// laboratory keeps, are refused by the save with a message naming the box,
// on either laboratory, before anything is sent; once the box is put right
// the same save stores exactly what it shows.
#include "DemoWindow.h"

#include "widgets/FlexGrid.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"
#include "widgets/RemarksBox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string_view>

namespace {

namespace lab = tessaly::testing;
using tessaly::widgets::MessageRequest;

const QString SaveFailed = QStringLiteral("Data was not saved! Error: [");

void paste(QWidget *box, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Committed by an input method, the one way a box takes half a pair from
// the user: Qt drops it from a key's text, and the clipboard carries text as
// UTF-8, where it cannot be.
void type(QWidget *box, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

class TypedText : public ::testing::Test
{
protected:
    TypedText()
        : m_answers([this](const MessageRequest &request) {
            m_messages << request;
            return request.defaultAnswer();
        })
    {
        lab::setDemoRequest(lab::ExamList);
        m_window = lab::openDemoWindow();
    }

    template<class W>
    W *child(const char *name) const
    {
        return lab::control<W>(*m_window, name);
    }

    qint64 stored(const char *table) const
    {
        return m_lab.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RequestNum = '24001'").arg(QLatin1String(table)))
            .field(0)
            .toInteger();
    }

    void save() { QTest::mouseClick(child<QToolButton>("cmdSave"), Qt::LeftButton); }

    // The one message of a refused save, and nothing of it stored.
    QString refusal()
    {
        EXPECT_EQ(m_messages.size(), 1);
        EXPECT_EQ(stored("tbLabLogbook"), 0);
        EXPECT_EQ(stored("tbLabResultCutOff"), 0);
        const QString text = m_messages.value(0).text;
        EXPECT_EQ(m_messages.value(0).style, 16);
        m_messages.clear();
        return text;
    }

    lab::DemoLaboratory m_lab;
    QList<MessageRequest> m_messages;
    std::unique_ptr<tessaly::resultentry::frmDownloaded> m_window;

private:
    tessaly::widgets::ScopedMessageAnswerer m_answers;
};

struct BrokenText
{
    const char *box;     // the control pasted into
    const char16_t *typed;
    const char *named;   // how the message names the box
    int at;              // the character the message names, from 1
    const char *unit;    // the unpaired half, as the message writes it
};

const BrokenText BrokenTexts[] = {
    {"txtAccNum", u"A\xD800" u"B", "The accession number", 2, "D800"},
    {"txtSampleNum", u"101\xDBFF", "The sample number", 4, "DBFF"},
    {"txtRemarks", u"ok \xDFFF", "The remarks", 4, "DFFF"},
    {"txtResult", u"0\xDC00" u"5", "The value of row 1", 2, "DC00"},
};

TEST_F(TypedText, HalfACharacterPairInABoxIsRefusedNamingTheBoxAndTheSameBoxPutRightSaves)
{
    auto *grid = child<tessaly::widgets::FlexGrid>("msfgRequest");
    for (const BrokenText &broken : BrokenTexts) {
        SCOPED_TRACE(broken.box);
        const QString typed = QString::fromUtf16(broken.typed);
        QWidget *box = nullptr;
        if (QLatin1String(broken.box) == QLatin1String("txtResult")) {
            lab::clickCell(grid, 1, 3);
            box = child<QLineEdit>("txtResult");
            child<QLineEdit>("txtResult")->selectAll();
        } else if (QLatin1String(broken.box) == QLatin1String("txtRemarks")) {
            box = child<tessaly::widgets::RemarksBox>("txtRemarks");
            QTest::mouseClick(child<tessaly::widgets::RemarksBox>("txtRemarks")->viewport(), Qt::LeftButton);
            child<tessaly::widgets::RemarksBox>("txtRemarks")->selectAll();
        } else {
            auto *line = child<QLineEdit>(broken.box);
            line->setFocus();
            line->selectAll();
            box = line;
        }
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->del();
        else
            static_cast<tessaly::widgets::RemarksBox *>(box)->textCursor().removeSelectedText();
        type(box, typed);
        // On from the box as the user goes on (the accession number's check
        // takes the focus to the date submitted).
        if (broken.box == std::string_view("txtAccNum"))
            QTest::keyClick(box, Qt::Key_Tab);
        // The box keeps what was typed; it is not changed behind the user's back.
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            EXPECT_EQ(line->text(), typed);
        } else {
            EXPECT_EQ(static_cast<tessaly::widgets::RemarksBox *>(box)->text(), typed);
        }
        if (QLatin1String(broken.box) == QLatin1String("txtResult")) {
            EXPECT_EQ(grid->textMatrix(1, 3), typed);
        }

        save();
        const QString text = refusal();
        EXPECT_TRUE(text.startsWith(SaveFailed + QLatin1String(broken.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("cannot be stored as typed: character %1 is a broken one (U+%2")
                                      .arg(broken.at)
                                      .arg(QLatin1String(broken.unit))))
            << text.toStdString();
        if (QLatin1String(broken.box) == QLatin1String("txtResult")) {
            EXPECT_TRUE(text.contains(QStringLiteral("row 1 (%1)").arg(grid->textMatrix(1, 2)))) << text.toStdString();
        }

        // Put right, the box's text is saved as it shows next time round.
        QString fixed = typed;
        fixed.remove(broken.at - 1, 1);
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            line->setFocus();
            line->selectAll();
        } else {
            static_cast<tessaly::widgets::RemarksBox *>(box)->selectAll();
        }
        paste(box, fixed);
        if (broken.box == std::string_view("txtAccNum"))
            QTest::keyClick(box, Qt::Key_Tab);
    }
    save();
    ASSERT_TRUE(m_messages.isEmpty()) << m_messages.value(0).text.toStdString();
    const auto logbook = m_lab.query(QStringLiteral("SELECT AccessionNum FROM tbLabLogbook WHERE RequestNum = '24001'"));
    EXPECT_EQ(logbook.field(0).toText(), QStringLiteral("AB"));
    const auto row = m_lab.query(QStringLiteral(
        "SELECT PatientValue, Remarks FROM tbLabResultCutOff WHERE RequestNum = '24001' AND RowNumber = 1"));
    EXPECT_EQ(row.field(0).toText(), QStringLiteral("05"));
    EXPECT_EQ(row.field(1).toText(), QStringLiteral("ok "));
}

// Remarks the box was given whole (as the laboratory's own remarks reach it)
// are saved up to the laboratory's 4,000 characters and refused past them.
TEST_F(TypedText, RemarksAreSavedUpToFourThousandCharactersAndRefusedPastThem)
{
    auto *remarks = child<tessaly::widgets::RemarksBox>("txtRemarks");
    remarks->setText(QString(4001, u'r'));
    save();
    const QString text = refusal();
    EXPECT_EQ(text, SaveFailed + QStringLiteral("The remarks hold 4,001 characters; the laboratory keeps at most 4,000. "
                                                "Shorten them; nothing was saved.]"));

    remarks->setText(QString(4000, u'r'));
    save();
    ASSERT_TRUE(m_messages.isEmpty()) << m_messages.value(0).text.toStdString();
    const auto row = m_lab.query(QStringLiteral(
        "SELECT Remarks FROM tbLabResultCutOff WHERE RequestNum = '24001' AND RowNumber = 1"));
    EXPECT_EQ(row.field(0).toText(), QString(4000, u'r'));
}

// A paste of a megabyte into the remarks keeps the first 4,000 characters and
// says so; the save then stores those.
TEST_F(TypedText, AMegabytePastedIntoTheRemarksKeepsFourThousandCharactersAndSaysSo)
{
    auto *remarks = child<tessaly::widgets::RemarksBox>("txtRemarks");
    QTest::mouseClick(remarks->viewport(), Qt::LeftButton);
    paste(remarks, QString(1 << 20, u'm'));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.first().text, QStringLiteral("The remarks hold at most 4,000 characters: of the 1,048,576 "
                                                      "characters pasted, the first 4,000 were kept."));
    m_messages.clear();
    EXPECT_EQ(remarks->text(), QString(4000, u'm'));
    save();
    ASSERT_TRUE(m_messages.isEmpty()) << m_messages.value(0).text.toStdString();
    EXPECT_EQ(m_lab.query(QStringLiteral("SELECT LENGTH(Remarks) FROM tbLabResultCutOff WHERE RequestNum = '24001' "
                                         "AND RowNumber = 1"))
                  .field(0)
                  .toInteger(),
              4000);
}

} // namespace
