#pragma once

#include "tessaly_resultentry_export.h"

#include <QDate>
#include <QString>

class QWidget;

namespace tessaly::db {
class Recordset;
}

namespace tessaly::resultentry {

struct PickedSample;

// What the sample lookup reads from and shows on the result-entry window.
// The window implements it over its controls; the lookup's decisions stay
// in SampleLookup, which knows no control.
class TESSALY_RESULTENTRY_EXPORT SampleLookupView
{
public:
    virtual ~SampleLookupView() = default;

    virtual QDate lookupResultDate() const = 0;
    virtual QString lookupSampleText() const = 0;
    virtual QString lookupPatientName() const = 0;
    virtual void setLookupSampleText(const QString &text) = 0;
    // A pick of the sample search: sample number, accession number and patient name.
    virtual void showPickedSample(const PickedSample &pick) = 0;

    virtual void formatRequestGrid() = 0;
    virtual void formatDownloadedGrid() = 0;
    // The sample's downloaded results; no rows leave the header row only.
    // The window then shows the sample its box names.
    virtual void showDownloadedRows(const db::Recordset &rows) = 0;
    // The sample number whose results the downloaded grid shows; empty when
    // it shows none.
    virtual QString shownSample() const = 0;
    // No sample found: the downloaded grid and the patient name are emptied.
    virtual void clearDownloadedSample() = 0;
    // The exam list copied into the requested exams, to be typed by hand.
    virtual void copyExamsForManualEntry() = 0;
    // After a lookup: the result date is fixed and the take-over offered.
    virtual void lockResultDateAndOfferTakeOver() = 0;
    virtual void moveToFirstRequestRow() = 0;

    // The window the lookup's messages belong to.
    virtual QWidget *lookupWindow() = 0;
};

} // namespace tessaly::resultentry
