#pragma once

#include "resultentry/ResultSaver.h"
#include "resultentry/ResultTransfer.h"
#include "resultentry/SampleLookup.h"

#include <QString>

namespace tessaly::bench {

// What the pairs work on in the demo laboratory: the analyser AX1; request
// 24002, whose results are recorded (the cut-off view), and 24001, which has
// none yet (the exam list), found through the worklist row of sample 101.
// The saves go to 24006 (a cut-off form on the same sample), so that the
// opens keep their two views however many saves ran before them.
struct PathCase
{
    QString instrumentId = QStringLiteral("AX1");
    QString recordedRequest = QStringLiteral("24002");
    QString newRequest = QStringLiteral("24001");
    QString savedRequest = QStringLiteral("24006");
    int entryMode = 1;
    resultentry::SampleKey sample; // sample 101 of today

    PathCase();

    // The save of `rows` grid rows of request 24006.
    resultentry::SaveRequest save(int rows) const;
    // 50 downloaded rows of sample 101 as the downloaded grid holds them, and
    // the exam list they belong to: a take-over of 50 mode-4 calls.
    resultentry::TextTable downloaded50;
    QList<resultentry::ExamRow> exams;
};

} // namespace tessaly::bench
