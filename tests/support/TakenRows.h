#pragma once

#include "database/ColumnNames.h"
#include "database/ResultRow.h"
#include "database/RowReader.h"
#include "database/Value.h"

#include <QList>
#include <QStringList>

namespace tessaly::testing {

// What a reader is handed: each start's columns, and every cell of every
// row as a value and as a text.
class TakenRows final : public db::RowReader
{
public:
    void start(const db::ColumnNames &columns) override
    {
        ++starts;
        this->columns = columns.names();
    }
    void read(const db::ResultRow &row) override
    {
        QList<db::Value> rowValues;
        QStringList rowTexts;
        for (int c = 0; c < columns.size(); ++c) {
            rowValues << row.value(c);
            rowTexts << row.text(c);
        }
        values << rowValues;
        texts << rowTexts;
    }

    int starts = 0;
    QStringList columns;
    QList<QList<db::Value>> values;
    QList<QStringList> texts;
};

} // namespace tessaly::testing
