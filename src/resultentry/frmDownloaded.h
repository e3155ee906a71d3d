#pragma once

#include "tessaly_resultentry_export.h"

#include "CutOffResult.h"
#include "EntryChanges.h"
#include "ModeControls.h"
#include "RequestFill.h"
#include "RequestFlags.h"
#include "RequestRow.h"
#include "ResultEditor.h"
#include "ResultTransfer.h"
#include "RuleRelease.h"
#include "SampleLookup.h"
#include "SampleLookupView.h"
#include "component/ResultEntryWindow.h"
#include "frmDownloadedForm.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>


namespace tessaly::resultentry {

// The modal result-entry window for one laboratory request: downloaded
// analyser results on the left, the requested exams and their final results
// in the centre, accession number and dates across the top, Save, View and
// Exit on the right. Its start-up runs in the constructor; the component then
// positions it, calls Fill_Results and shows it modally.
//
// No exception leaves a handler of this window: a failure ends the handler
// and is shown as a message box with its description.
class TESSALY_RESULTENTRY_EXPORT frmDownloaded : public QDialog, public component::ResultEntryWindow, public SampleLookupView
{
    Q_OBJECT

public:
    // The two arguments of the save-and-report run.
    enum class ViewerUse { WithoutVerification, WithVerification };
    enum class ReportStep { SaveOnly, ShowReport };

    static constexpr int RemarksCollapsedHeight = frmDownloadedForm::RemarksCollapsedHeight;
    static constexpr int RemarksExpandedHeight = frmDownloadedForm::RemarksExpandedHeight;

    explicit frmDownloaded(QWidget *parent = nullptr);
    ~frmDownloaded() override;

    // component::ResultEntryWindow
    void setTopTwips(int top) override;
    void setLeftTwips(float left) override;
    void Fill_Results() override;
    void showModal() override;
    // A window placed off every screen comes back onto the nearest one.
    void bringOntoScreen();

    // Sets the submitted, LRA and result-date pickers to now.
    void Init_Codes();
    // Saves every row of the requested-exams grid in one transaction; false
    // (after the roll-back and a message) when anything failed.
    bool Save_Entries();
    // Shows the result report for verification, or prints it directly after
    // a verification that asked for it.
    void Print_Result();
    // Exports the verified report for fax or e-mail.
    void Export_Report();

    // Window values.
    const QString &InstrumentID() const { return m_instrumentId; }
    const QString &InstrumentName() const { return m_instrumentName; }
    bool DLResultsUsed() const { return m_dlResultsUsed; }
    void setDLResultsUsed(bool used) { m_dlResultsUsed = used; }
    bool ViewWithVerification() const { return m_viewWithVerification; }
    const ModeControls &modeControls() const { return m_mode; }

    // The data rows of the requested-exams grid (rows 1 and below).
    QList<RequestRow> requestRows() const;

    // Esc, Exit and the close box come here: results on screen that are not
    // saved are dropped only when the user says so.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Start-up.
    // Values typed into the grid are kept only where the form saves them.
    void applyValueRule();
    void restoreRecordedEntry(const RecordedEntry &recorded);
    void connectHandlers();
    void Set_ModeControls();
    void readInstrumentSettings();
    void restoreEntryValues();

    // Requested exams.
    void Init_RequestGrid();
    void Format_RequestGrid();
    void formatRequestGrid() override { Format_RequestGrid(); }
    void Fill_RequestGrid();
    // What the window shows now is what the laboratory holds of `saved`.
    void startChanges(HeldRows saved);
    // The rows' interpretation letters and colours, after every change of
    // the grid's values or of the flags they are read with.
    void showRowFlags();
    // On a cut-off form the result follows its value (CutOffResult): after
    // a value typed into `row`, after a take-over or undo for every row, and
    // for a word key pressed on `row`.
    bool cutOffForm() const;
    void keepTypedResultInStep(int row);
    void keepResultsInStep();
    void wordKeyPressed(int row, const QString &word);
    // True when no row's analyser value reads otherwise, or the user saves
    // them all the same.
    bool confirmAnalyserReadings();
    // Release by rule: the laboratory's rules and the patient's earlier
    // results, read once the rows are filled; the held rows marked and the
    // count of clear ones on cmdVerifyClear after every change of the rows.
    void loadRules();
    QList<RuleRelease::Decision> ruleDecisions() const;
    void showRuleHolds();
    // Verifies the rows no rule holds, records every decision, names the
    // held rows and leaves them for a person.
    void cmdVerifyClear_Click();
    // What the downloaded grid says of each row: not asked for, an earlier
    // run, the rerun taken, another request's.
    void showDownloadMarks();

    // Saving.
    void Save_AndReport(ViewerUse viewWithVerification, ReportStep showReport);
    // A save that writes over verified results asks why first and sends the
    // reason with `request`; false when the user cancelled.
    bool askAmendmentReason(SaveRequest &request, const QList<int> &rowsToWrite);
    void Set_ActionButtons(bool enabled);

    // Small handlers.
    void cmdClose_Click();
    // True when nothing unsaved is on screen, or the user agrees to lose it.
    bool mayDropUnsavedResults();
    // True when the focus may leave the accession number.
    bool checkAccessionNumber();
    void expandRemarks();
    void collapseRemarks();
    void layOutControls();
    // The line at the foot of the window: what the last step did, or how
    // the request stands.
    void showStatus(const QString &text);
    void showSavedStatus(int rows);
    void showOpeningStatus();

    // Runs `call` with the session's connection on a worker thread while the
    // window waits for it, repainting, its input held off; its result or its
    // failure comes back here.
    template <typename Call>
    auto onLaboratory(Call &&call);

    // Runs one handler; a failure is shown, never passed to the event loop.
    void runHandler(const std::function<void()> &handler);

    frmDownloadedForm m_ui;
    std::unique_ptr<ResultEditor> m_editor;


    QString m_instrumentId;
    QString m_instrumentName;
    bool m_dlResultsUsed = false;
    // The sample number whose downloaded results msfgDLresult shows, and
    // the result date they were looked up for.
    QString m_shownSample;
    QDate m_shownDate;
    bool m_viewWithVerification = false;
    ResultTransfer m_transfer;
    // The analyser flags the requested exams are read with: those of the
    // recorded results, or those of the downloaded rows taken over.
    AnalyserFlags m_analyserFlags;
    // The analyser's values of the rows taken over, which the rows' readings
    // are held against.
    AnalyserValues m_analyserValues;
    ModeControls m_mode;
    EntryChanges m_changes;
    bool m_rulesKept = false;
    bool m_autoVerifyOn = false;
    bool m_releasedByRule = false;
    component::AutoVerification m_rules;
    RuleRelease::EarlierResults m_earlierResults;
    // The specimen indices of the downloaded rows taken over.
    RuleRelease::SpecimenIndices m_specimenIndices;

    bool m_remarksExpanded = false;
    bool m_valuesSaved = true;
    // The user chose to enter the results by hand (no sample was found) on
    // a short form whose laboratory keeps typed values.
    bool m_typedValuesKept = false;
    bool typingByHand() const;
    bool m_requestKnown = true;

    // The analyser lookup and the take-over.
    // SampleLookupView
    QDate lookupResultDate() const override;
    QString lookupSampleText() const override;
    QString lookupPatientName() const override;
    void setLookupSampleText(const QString &text) override;
    void showPickedSample(const PickedSample &pick) override;
    void formatDownloadedGrid() override;
    void showDownloadedRows(const db::Recordset &rows) override;
    QString shownSample() const override { return m_shownSample; }
    void clearDownloadedSample() override;
    // A sample number typed over the one shown, or another result date,
    // empties the downloaded grid: it shows one sample of one day.
    void sampleTextEdited(const QString &text);
    void resultDateChanged(const QDate &date);
    void forgetShownSample();
    void copyExamsForManualEntry() override;
    void lockResultDateAndOfferTakeOver() override;
    void moveToFirstRequestRow() override;
    QWidget *lookupWindow() override;
    void runSampleLookup(SampleLookup::Trigger trigger);
    void cmdResetResult_Click();
    // True when the picked sample is the request's patient's, or the user
    // says to take it over all the same.
    bool confirmSamplePatient();
};

// Lets the component create this window.
TESSALY_RESULTENTRY_EXPORT void installResultEntryWindow();


} // namespace tessaly::resultentry
