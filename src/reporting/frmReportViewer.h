#pragma once

#include "tessaly_reporting_export.h"

#include <QDialog>

class QFrame;
class QLabel;

namespace tessaly::widgets {
class PictureButton;
}

namespace tessaly::reporting {

class ReportViewerControl;

// The modal window in which the result report is looked at and, when opened
// for verification, verified and saved (with or without printing). It shows
// the session's Report, releases it when it closes, and hands its outcome
// back through the session's ViewerVerified and PrintAfterVerify.
//
// Loading runs when the window is first shown, after the properties are set.
// No exception leaves a handler: a failure is shown as a message box and the
// window stays open.
class TESSALY_REPORTING_EXPORT frmReportViewer : public QDialog
{
    Q_OBJECT

public:
    explicit frmReportViewer(QWidget *parent = nullptr);
    ~frmReportViewer() override;

    void setWithVerification(bool value) { m_withVerification = value; }
    void setShowGroupTree(bool value) { m_showGroupTree = value; }
    void setDirectPrint(bool value) { m_directPrint = value; }
    // Why the request cannot be verified (nothing to verify, say); the
    // Verify buttons then tell this instead of recording anything.
    void setVerificationRefusal(const QString &reason) { m_verificationRefusal = reason; }
    bool ResultVerified() const { return m_resultVerified; }

    ReportViewerControl *viewer() const { return m_crViewer1; }

    // Every way of closing ends here, once.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildLayout();
    void Form_Load();
    void verify(bool thenPrint);
    // Why this verification may not be recorded; empty when it may.
    QString verificationRefusal() const;
    bool criticalValuesCalled();
    bool refusedByFourEyesRule();
    void setVerifyButtonsEnabled(bool enabled);
    // What the autoverification rules hold of the request's saved results,
    // with why; empty when they hold nothing.
    QString ruleHolds() const;
    void cmdEdit_Click();
    void printFromViewer();
    void printDelivered();
    void runHandler(const std::function<void()> &handler);

    ReportViewerControl *m_crViewer1 = nullptr;
    widgets::PictureButton *m_cmdVerify = nullptr;
    widgets::PictureButton *m_cmdEdit = nullptr;
    widgets::PictureButton *m_cmdPrint = nullptr;
    QFrame *m_fmeFax = nullptr;
    QLabel *m_Image1 = nullptr;

    bool m_withVerification = false;
    bool m_showGroupTree = false;
    bool m_directPrint = false;
    bool m_resultVerified = false;
    // The verification buttons record only what the user could see.
    bool m_reportShown = false;
    QString m_verificationRefusal;
    bool m_loaded = false;
    bool m_closed = false;
    bool m_arrowCursorPushed = false;
};

} // namespace tessaly::reporting
