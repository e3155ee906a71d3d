#pragma once

#include "tessaly_resultentry_export.h"

#include <QString>
#include <QTypeInfo>

namespace tessaly::resultentry {

// Column numbers of the requested-exams grid. Column 1 is a row's key.
namespace RequestColumn {
constexpr int Mark = 0;
constexpr int ItemId = 1;
constexpr int Name = 2;
constexpr int Value = 3;
constexpr int Result = 4;
constexpr int Unit = 5;
constexpr int Remarks = 6;
constexpr int RequestNum = 7;
constexpr int CutOff = 8;
constexpr int Count = 9;
}

// One data row of the requested-exams grid as plain texts.
struct TESSALY_RESULTENTRY_EXPORT RequestRow
{
    QString mark;
    QString itemId;
    QString examName;
    QString value;
    QString result;
    QString unit;
    QString remarks;
    QString requestNum;
    QString cutOff;

    bool operator==(const RequestRow &) const = default;
};

// One row of the exam list grid (columns 1 to 3).
struct TESSALY_RESULTENTRY_EXPORT ExamRow
{
    QString itemId;
    QString examName;
    QString requestNum;

    bool operator==(const ExamRow &) const = default;
};

} // namespace tessaly::resultentry

// Texts only, none pointing into the row: a list of rows that grows moves
// them as they lie.
Q_DECLARE_TYPEINFO(tessaly::resultentry::RequestRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tessaly::resultentry::ExamRow, Q_RELOCATABLE_TYPE);
