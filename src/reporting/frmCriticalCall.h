#pragma once

#include "tessaly_reporting_export.h"

#include "component/CriticalCall.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly::reporting {

// The record of one critical value's call: whom the technologist told, at
// which number, when, by which means and whether the value was read back.
// "&Record" keeps it in the laboratory (and closes the window accepted) only
// when it is complete; otherwise it says what is missing and stays.
class TESSALY_REPORTING_EXPORT frmCriticalCall : public QDialog
{
    Q_OBJECT

public:
    // `now` is the moment the window opens: the time of the call starts
    // there and may not lie after it.
    frmCriticalCall(const component::CriticalCall &call, const QDateTime &now, QWidget *parent = nullptr);

    // The record as the user filled it in (recorder and time set by the caller).
    component::CriticalCall filledIn() const;

private:
    void cmdRecord_Click();

    component::CriticalCall m_call;
    QDateTime m_now;
    QLabel *m_lblValue = nullptr;
    QLineEdit *m_txtCalledName = nullptr;
    QLineEdit *m_txtCalledNumber = nullptr;
    QDateTimeEdit *m_dtpCalled = nullptr;
    QComboBox *m_cboMeans = nullptr;
    QCheckBox *m_chkReadBack = nullptr;
    QPushButton *m_cmdRecord = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};

} // namespace tessaly::reporting
