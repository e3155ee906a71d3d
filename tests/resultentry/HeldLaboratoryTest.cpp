// Another workstation holds the laboratory's tables past the lock time-out
// while the window saves, on either engine (a write transaction on the
// embedded laboratory's file, a table lock on the server): the save gives up
// after the time-out, saying another workstation holds the request, leaves
// every saved table as it was, and the next save lands once the other lets go.
#include "DemoWindow.h"
#include "PgClient.h"
#include "SavedTables.h"

#include "database/Connection.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace lab = tessaly::testing;
using tessaly::widgets::MessageRequest;

const QString HeldInWords =
    QStringLiteral("Data was not saved! Error: [Another workstation holds this request");

// A write transaction of another workstation on the laboratory, open until
// released.
class OtherWorkstation
{
public:
    explicit OtherWorkstation(const lab::LaboratoryFixture &laboratory)
    {
        if (laboratory.onServer()) {
            m_server = std::make_unique<lab::PgClient>(laboratory.databaseName());
            m_server->exec(QStringLiteral("begin"));
            m_server->exec(QStringLiteral("lock table laboratory.tbLabLogbook in exclusive mode"));
        } else {
            m_embedded = laboratory.connect();
            m_embedded->execute(QStringLiteral("BEGIN IMMEDIATE"));
        }
    }

    void release()
    {
        if (m_server)
            m_server->exec(QStringLiteral("rollback"));
        else
            m_embedded->execute(QStringLiteral("ROLLBACK"));
    }

private:
    std::unique_ptr<lab::PgClient> m_server;
    std::unique_ptr<tessaly::db::Connection> m_embedded;
};

TEST(HeldLaboratory, ASaveBehindAnotherWorkstationsLockGivesUpAfterTheTimeOutWholeAndTheNextSaveLands)
{
    lab::DemoLaboratory laboratory;
    QList<MessageRequest> messages;
    const tessaly::widgets::ScopedMessageAnswerer answers([&](const MessageRequest &request) {
        messages << request;
        return request.defaultAnswer();
    });
    lab::setDemoRequest(lab::ExamList);
    auto window = lab::openDemoWindow();
    auto *save = window->findChild<QToolButton *>(QStringLiteral("cmdSave"));
    const QStringList before = lab::savedTables(laboratory);

    OtherWorkstation other(laboratory);
    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(save, Qt::LeftButton);
    const qint64 milliseconds = waited.elapsed();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().text.startsWith(HeldInWords)) << messages.first().text.toStdString();
    EXPECT_EQ(messages.first().style, 16);
    // The time-out of either engine (5 s), not a wait as long as the lock.
    EXPECT_GE(milliseconds, 4500);
    EXPECT_LT(milliseconds, 60000);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    other.release();
    EXPECT_EQ(lab::changedRows(before, lab::savedTables(laboratory)), "");

    messages.clear();
    QTest::mouseClick(save, Qt::LeftButton);
    for (const MessageRequest &m : messages)
        ADD_FAILURE() << "the save after the lock: " << m.text.toStdString();
    const QStringList request{QStringLiteral("24001"), QStringLiteral("R-24-1001")};
    const QStringList after = lab::savedTables(laboratory);
    EXPECT_EQ(lab::changedRows(lab::otherRequests(before, request), lab::otherRequests(after, request)), "");
    EXPECT_EQ(laboratory.query(QStringLiteral("SELECT COUNT(*) FROM tbLabResultCutOff WHERE RequestNum = '24001'"))
                  .field(0)
                  .toInteger(),
              3);
    EXPECT_EQ(laboratory.query(QStringLiteral("SELECT COUNT(*) FROM tbLabLogbook WHERE RequestNum = '24001'"))
                  .field(0)
                  .toInteger(),
              1);
}

} // namespace
