#pragma once

#include "tessaly_resultentry_export.h"

#include "widgets/FormGrowth.h"

#include <QList>
#include <QPair>
#include <QSize>

class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace tessaly::widgets {
class DatePicker;
class FlexGrid;
class PictureButton;
class RemarksBox;
class TimePicker;
}

namespace tessaly::resultentry {

// The controls of the result-entry window, laid out as designed and in the
// designed tab order: downloaded analyser results on the left, the requested
// exams with the floating editor and the key legend in the centre, accession
// number and dates across the top, the buttons on the right. The window
// owns the controls (they are its children); this object only builds them
// and names them for the window's code.
class TESSALY_RESULTENTRY_EXPORT frmDownloadedForm
{
public:
    static constexpr int RemarksCollapsedHeight = 315; // twips
    static constexpr int RemarksExpandedHeight = 813;  // twips
    // The designed inside of the window, and the status line added below it.
    static constexpr int DesignWidth = 11895;  // twips
    static constexpr int DesignHeight = 6135;  // twips
    static constexpr int StatusHeight = 315;   // twips

    void setupUi(QDialog *window);

    // The window's inside at its design size, status line included; the
    // window is never smaller.
    QSize designSize() const;
    // Lays the controls out for a window of `inside` pixels: the designed
    // layout at the design size; beyond it the grids and their frames take
    // the extra room, the buttons keep to the right edge and the legend and
    // status line to the foot. A grown remarks box pushes the grid down
    // rather than cover it.
    void layOut(QSize inside, bool remarksExpanded);

    // Top band.
    QFrame *fraAdditional = nullptr;
    QGroupBox *Frame2 = nullptr;
    widgets::DatePicker *dtReportDate = nullptr;
    widgets::TimePicker *dtReportTime = nullptr;
    QLineEdit *txtAccNum = nullptr;
    widgets::DatePicker *dtLRADate = nullptr;
    widgets::TimePicker *dtLRATime = nullptr;
    widgets::DatePicker *dtSubmitted = nullptr;
    widgets::TimePicker *dtSubmittedTime = nullptr;

    // Downloaded results.
    QGroupBox *Frame6 = nullptr;
    widgets::DatePicker *dtpResultDate = nullptr;
    QLineEdit *txtSampleNum = nullptr;
    QPushButton *cmdSearchSampleNum = nullptr;
    QLineEdit *txtPName = nullptr;
    widgets::FlexGrid *msfgDLresult = nullptr;
    QFrame *fraBody = nullptr;
    QLabel *Picture1 = nullptr;
    QListWidget *lstREVIEW = nullptr;
    QPushButton *cmdFlags = nullptr;
    QPushButton *cmdResetResult = nullptr;

    // Final results.
    QGroupBox *Frame1 = nullptr;
    widgets::RemarksBox *txtRemarks = nullptr;
    widgets::FlexGrid *msfgRequest = nullptr;
    QLineEdit *txtResult = nullptr;
    widgets::FlexGrid *grdExams = nullptr;
    QFrame *fraCommonCodes = nullptr;
    // Shown in the legend's place where the keys write nothing.
    QLabel *lblValuesNote = nullptr;

    // Buttons.
    QFrame *fraAll = nullptr;
    QGroupBox *fraMedTech = nullptr;
    widgets::PictureButton *cmdPrint = nullptr;
    widgets::PictureButton *cmdVerify = nullptr;
    widgets::PictureButton *cmdVerifyClear = nullptr;
    widgets::PictureButton *cmdSave = nullptr;
    widgets::PictureButton *cmdClose = nullptr;

    // What the last step did, or how the request stands.
    QLabel *lblStatus = nullptr;

private:
    void buildLayout();
    void buildTopBand();
    void buildDownloadedFrame();
    void buildFinalResultsFrame();
    // One column per key of the editor's key table.
    void buildKeyLegend();
    void buildButtons();
    void buildStatusLine();
    void setTabOrderByIndex();
    void setUpGrowth();

    QDialog *m_window = nullptr;
    QList<QPair<int, QWidget *>> m_tabIndex;
    widgets::FormGrowth m_growth;
};

} // namespace tessaly::resultentry
