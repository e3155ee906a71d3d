#pragma once

#include "tessaly_resultentry_export.h"

#include "RequestRow.h"

#include <QList>

namespace tessaly::widgets {
class FlexGrid;
}

namespace tessaly::resultentry {

// The data rows of the requested-exams grid as they were at one moment, so
// that the undo of a take-over can put them back.
class TESSALY_RESULTENTRY_EXPORT RequestSnapshot
{
public:
    static RequestSnapshot capture(const widgets::FlexGrid &msfgRequest);

    // Gives the grid its earlier row count and its earlier columns 1 to 8 in
    // every data row, the cut-off value included, so no cut-off of a sample
    // taken over stays with the exam afterwards; column 0 (the row mark) and
    // the header row stay as they are.
    void restore(widgets::FlexGrid &msfgRequest) const;

    int rowCount() const { return m_rowCount; }
    const QList<RequestRow> &rows() const { return m_rows; }

private:
    int m_rowCount = 0;
    QList<RequestRow> m_rows; // grid rows 1 and below
};

} // namespace tessaly::resultentry
