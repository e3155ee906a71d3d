#pragma once

#include "component/ResultEntryWindow.h"

#include <QDialog>

class QPushButton;

namespace tessaly::resultentry {

// The modal result-entry window for one laboratory request.
class frmDownloaded : public QDialog, public component::ResultEntryWindow
{
    Q_OBJECT

public:
    explicit frmDownloaded(QWidget *parent = nullptr);
    ~frmDownloaded() override;

    void setTopTwips(int top) override;
    void setLeftTwips(float left) override;
    void Fill_Results() override;
    void showModal() override;

private:
    QPushButton *m_cmdClose = nullptr;
};

// Lets the component create this window.
void installResultEntryWindow();

} // namespace tessaly::resultentry
