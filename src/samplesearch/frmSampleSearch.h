#pragma once

#include "tessaly_samplesearch_export.h"

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::samplesearch {

// The modal dialog that lists the samples an analyser downloaded for a result
// date, for the user to pick one. The caller sets the three properties,
// empties the session's SelectedSample and shows it; a pick (Select, Enter or
// a click on the grid) writes "number|name" there, Cancel, Esc and the close
// box leave it as it was. With a patient's name set, that patient's samples
// come first (SampleChoice) and another patient's sample is never offered.
//
// Loading is a step of its own: when the analyser has no sample to list, the
// dialog closes itself before it is ever shown, and load() says so.
class TESSALY_SAMPLESEARCH_EXPORT frmSampleSearch : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString wResultDate READ wResultDate WRITE setWResultDate)
    Q_PROPERTY(QString wInstrumentID READ wInstrumentID WRITE setWInstrumentID)
    Q_PROPERTY(QString wSearchString READ wSearchString WRITE setWSearchString)
    Q_PROPERTY(QString wPatientName READ wPatientName WRITE setWPatientName)

public:
    enum class LoadOutcome { Loaded, ClosedWhileLoading };
    enum class ShowOutcome { Selected, Cancelled, ClosedWhileLoading };

    explicit frmSampleSearch(QWidget *parent = nullptr);

    // The result date as "MM/dd/yyyy", the analyser's identity and the text
    // searched for, sent to the laboratory as they are.
    const QString &wResultDate() const { return m_resultDate; }
    void setWResultDate(const QString &resultDate) { m_resultDate = resultDate; }
    const QString &wInstrumentID() const { return m_instrumentId; }
    void setWInstrumentID(const QString &instrumentId) { m_instrumentId = instrumentId; }
    const QString &wSearchString() const { return m_searchString; }
    void setWSearchString(const QString &searchString) { m_searchString = searchString; }
    // The name of the patient the search is made for: that patient's
    // samples are listed first and the first of them offered; when none is
    // listed, no sample is offered until the user moves to one.
    const QString &wPatientName() const { return m_patientName; }
    void setWPatientName(const QString &patientName) { m_patientName = patientName; }

    // Styles the header and lists the samples of the properties set just
    // before, on the session's connection. Database failures are thrown.
    LoadOutcome load();
    // load(), then the modal showing when there is anything to pick.
    ShowOutcome showModal();

private:
    void buildLayout();
    void cmdSelect_Click();
    void offerChosenRow();

    QFrame *m_fraHeader = nullptr;
    QLabel *m_Image1 = nullptr;
    QLabel *m_lblHeader = nullptr;
    QFrame *m_fraBody = nullptr;
    widgets::FlexGrid *m_msfgSampleNum = nullptr;
    QPushButton *m_cmdSelect = nullptr;
    QPushButton *m_cmdCancel = nullptr;

    QString m_resultDate;
    QString m_instrumentId;
    QString m_searchString;
    QString m_patientName;
};

} // namespace tessaly::samplesearch
