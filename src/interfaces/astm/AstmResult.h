#pragma once

#include <QDateTime>
#include <QString>

namespace tessaly::interfaces {

// One result of an analyser's message as the laboratory's downloaded
// results keep it (tbLabInstrumentDLResult).
struct AstmResult
{
    int record = 0; // the result record's number in the input
    QString instrument;
    QString sampleNum;
    QDateTime resultDate; // local time, whole seconds
    QString patientName;
    QString itemId;   // as the analyser sent it, blanks included
    QString testName; // the universal test name, when the analyser sends one
    QString value;
    QString unit;
    QString referenceRange;
    QString flag; // the analyser's abnormal flag as it sent it
    QString operatorId;
    QString dilution;       // the two components after the test code, when sent
    QString reagentLot;
    QString orderReference; // the laboratory's order (RefNum) the order record returns
};

} // namespace tessaly::interfaces
