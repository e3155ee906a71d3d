/*
 * Stores a request's saved rows compactly and rebuilds each SavedRow on demand. appendHeld() takes
 * the numbers and entry values row by row, and setRows() then supplies the grid rows, which alone
 * set the size. An empty m_numbers or m_entries means the regular case still holds; once filled,
 * each has one element per appended row.
 */
#include "HeldRows.h"

namespace tessaly::resultentry {

HeldRows::HeldRows(const QList<SavedRow> &rows)
{
    QList<RequestRow> shown;
    shown.reserve(rows.size());
    for (const SavedRow &row : rows) {
        appendHeld(row.rowNumber, {row.remarks, row.accessionNum, row.submitted, row.lraLogged}, false);
        RequestRow grid;
        grid.itemId = row.itemId;
        grid.examName = row.examName;
        grid.value = row.value;
        grid.result = row.result;
        grid.requestNum = row.requestNum;
        grid.cutOff = row.cutOff;
        shown.append(std::move(grid));
    }
    setRows(std::move(shown));
}

void HeldRows::appendHeld(std::optional<int> rowNumber, const HeldEntry &entry, bool sameEntry)
{
    const bool inOrder = rowNumber && *rowNumber == m_count + 1;
    if (!m_numbers.isEmpty()) {
        m_numbers.append(rowNumber);
    } else if (!inOrder) {
        // This is the first row out of step. The rows before it held 1 to m_count, so those
        // numbers are written out ahead of its own: for 1, 2, 5 nothing is kept until the third
        // row, then all three.
        m_numbers.reserve(m_count + 1);
        for (qsizetype i = 0; i < m_count; ++i)
            m_numbers.append(int(i + 1));
        m_numbers.append(rowNumber);
    }

    if (m_count == 0) {
        m_entry = entry;
    } else if (!m_entries.isEmpty()) {
        const HeldEntry above = m_entries.constLast();
        m_entries.append(sameEntry ? above : entry);
    } else if (!sameEntry && !(entry == m_entry)) {
        // The rows above all held m_entry, so each gets its own copy before the first differing
        // entry, which keeps list index and row index the same.
        m_entries.reserve(m_count + 1);
        for (qsizetype i = 0; i < m_count; ++i)
            m_entries.append(m_entry);
        m_entries.append(entry);
    }
    ++m_count;
}

std::optional<int> HeldRows::rowNumber(qsizetype index) const
{
    return m_numbers.isEmpty() ? std::optional<int>(int(index + 1)) : m_numbers.at(index);
}

const HeldEntry &HeldRows::entry(qsizetype index) const
{
    return m_entries.isEmpty() ? m_entry : m_entries.at(index);
}

SavedRow HeldRows::at(qsizetype index) const
{
    const RequestRow &row = m_rows.at(index);
    const HeldEntry &held = entry(index);
    SavedRow saved;
    saved.rowNumber = rowNumber(index);
    saved.requestNum = row.requestNum.trimmed();
    saved.itemId = row.itemId.trimmed();
    saved.examName = row.examName;
    saved.value = row.value;
    saved.cutOff = row.cutOff;
    saved.result = row.result;
    saved.remarks = held.remarks;
    saved.accessionNum = held.accessionNum;
    saved.submitted = held.submitted;
    saved.lraLogged = held.lraLogged;
    return saved;
}

} // namespace tessaly::resultentry
