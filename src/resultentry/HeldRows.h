#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly::resultentry {

// One saved result row as the laboratory holds it (Lab_GetResultWithCutOff),
// or as a save would send it. A column the laboratory does not return is
// left out, and a row with one left out never reads as unchanged.
struct TESSALY_RESULTENTRY_EXPORT SavedRow
{
    std::optional<int> rowNumber;
    QString requestNum;
    QString itemId;
    QString examName;
    QString value;
    QString cutOff;
    QString result;
    std::optional<QString> remarks;
    std::optional<QString> accessionNum;
    std::optional<QDateTime> submitted;
    std::optional<QDateTime> lraLogged;

    bool operator==(const SavedRow &) const = default;
};

// The entry values a saved row holds beside its result: one save writes the
// same on every row.
struct TESSALY_RESULTENTRY_EXPORT HeldEntry
{
    std::optional<QString> remarks;
    std::optional<QString> accessionNum;
    std::optional<QDateTime> submitted;
    std::optional<QDateTime> lraLogged;

    bool operator==(const HeldEntry &) const = default;
};

} // namespace tessaly::resultentry

// Texts, dates and numbers, none pointing into the row: a list of rows that
// grows moves them as they lie.
Q_DECLARE_TYPEINFO(tessaly::resultentry::SavedRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(tessaly::resultentry::HeldEntry, Q_RELOCATABLE_TYPE);

namespace tessaly::resultentry {

// The rows the laboratory holds for a request, in grid order, kept as the
// grid's own rows (shared, not copied) with only what the grid does not
// show: each row's number, and the entry values, kept once while every row
// holds those of the first row and per row from the first that holds
// others. Reads as the list of SavedRows it stands for.
class TESSALY_RESULTENTRY_EXPORT HeldRows
{
public:
    HeldRows() = default;
    // The rows as a save sends them, or as a test writes them.
    HeldRows(const QList<SavedRow> &rows);

    // The next row's number and entry values, before its grid row comes
    // with setRows; `sameEntry` tells that the entry is that of the row
    // above (a false one only costs a copy per row).
    void appendHeld(std::optional<int> rowNumber, const HeldEntry &entry, bool sameEntry);
    // The grid rows of the rows appended, as the laboratory returned them.
    void setRows(QList<RequestRow> rows) { m_rows = std::move(rows); }

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    SavedRow at(qsizetype index) const;
    SavedRow first() const { return at(0); }
    const HeldEntry &entry(qsizetype index) const;

private:
    std::optional<int> rowNumber(qsizetype index) const;

    QList<RequestRow> m_rows;
    qsizetype m_count = 0; // rows appended
    // Row numbers: none kept while row i holds number i + 1.
    QList<std::optional<int>> m_numbers;
    HeldEntry m_entry; // of the first row
    QList<HeldEntry> m_entries; // per row, once one holds another entry
};

} // namespace tessaly::resultentry
