// Whether a request is verified is the laboratory's to say: the window that
// Show_ResultEntry opens for a medical technologist locks the save of a
// request the laboratory holds a verification of, and of no other, read
// afresh on every showing (another workstation may have verified it
// meanwhile), on either engine.
#include "LaboratoryFixture.h"
#include "ModalDriver.h"

#include "component/clsLISResultEntry.h"
#include "database/Connection.h"
#include "database/LabContract.h"
#include "resultentry/frmDownloaded.h"
#include "widgets/MessageBoxService.h"
#include "widgets/MessageRequest.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

namespace lab = tessaly::testing;
using tessaly::widgets::MessageRequest;

// What the technologist finds on the window Show_ResultEntry opens.
struct Shown
{
    bool opened = false;
    bool saveEnabled = false;
    bool printEnabled = false;
};

Shown show(tessaly::component::clsLISResultEntry &entry, const QString &requestNum)
{
    Shown shown;
    lab::ModalDriver driver;
    driver.whenShown(QStringLiteral("frmDownloaded"), [&](QWidget *window) {
        shown.opened = true;
        shown.saveEnabled = window->findChild<QToolButton *>(QStringLiteral("cmdSave"))->isEnabled();
        shown.printEnabled = window->findChild<QToolButton *>(QStringLiteral("cmdPrint"))->isEnabled();
        window->close();
    });
    entry.Show_ResultEntry(requestNum);
    return shown;
}

TEST(VerifiedRequest, TheLaboratorysVerificationLocksTheSaveAndIsReadAfreshOnEveryShowing)
{
    lab::LaboratoryFixture laboratory({.sibling = lab::Sibling::Registered});
    tessaly::resultentry::installResultEntryWindow();
    QList<MessageRequest> messages;
    const tessaly::widgets::ScopedMessageAnswerer answers([&](const MessageRequest &request) {
        messages << request;
        return request.defaultAnswer();
    });
    tessaly::component::clsLISResultEntry entry;
    entry.setEmployeeCode(QStringLiteral("MT001"));

    // The demo laboratory: 24003 verified, 24002 saved and not verified.
    const Shown verified = show(entry, QStringLiteral("24003"));
    ASSERT_TRUE(verified.opened);
    EXPECT_FALSE(verified.saveEnabled);
    EXPECT_TRUE(verified.printEnabled) << "a verified request is still printed";
    const Shown unverified = show(entry, QStringLiteral("24002"));
    ASSERT_TRUE(unverified.opened);
    EXPECT_TRUE(unverified.saveEnabled);

    // Another workstation verifies 24002 while this host keeps its object.
    {
        const auto elsewhere = laboratory.connect();
        tessaly::db::LabContract::saveVerifyResults(*elsewhere, QStringLiteral("24002"), QStringLiteral("MT002"),
                                                    QStringLiteral("SUP01"));
    }
    const Shown verifiedElsewhere = show(entry, QStringLiteral("24002"));
    ASSERT_TRUE(verifiedElsewhere.opened);
    EXPECT_FALSE(verifiedElsewhere.saveEnabled);

    // And a verification withdrawn in the laboratory unlocks it again.
    laboratory.query(QStringLiteral("DELETE FROM tbLabResultVerification WHERE RequestNum = '24002'"));
    EXPECT_TRUE(show(entry, QStringLiteral("24002")).saveEnabled);
    for (const MessageRequest &m : messages)
        ADD_FAILURE() << "unexpected message: " << m.text.toStdString();
}

} // namespace
