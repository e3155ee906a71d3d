#pragma once

#include "tessaly_database_export.h"

#include "ColumnNames.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace tessaly::db {

// The rows of one query, held on the client: the row count is known before
// the first row is read. The cursor starts on the first row (or at the end
// when there are none).
class TESSALY_DATABASE_EXPORT Recordset
{
public:
    Recordset() = default;
    Recordset(QStringList columns, QList<QList<Value>> rows);
    // With the column names of the statement that read the rows.
    Recordset(std::shared_ptr<const ColumnNames> columns, QList<QList<Value>> rows);

    const QStringList &columns() const { return m_columns->names(); }
    const ColumnNames &columnNames() const { return *m_columns; }
    int columnCount() const { return m_columns->count(); }
    int recordCount() const { return int(m_rows.size()); }
    const QList<QList<Value>> &rows() const { return m_rows; }

    bool eof() const { return m_position >= m_rows.size(); }
    void moveFirst() { m_position = 0; }
    void moveNext();

    // Field of the current row by column name (case-insensitive) or index.
    // Throws automation error 3265 ("Item cannot be found...") for an unknown
    // name and 3021 when the cursor is at the end.
    const Value &field(const QString &name) const;
    const Value &field(int index) const;
    bool hasColumn(const QString &name) const;
    int columnIndex(const QString &name) const; // -1 when absent
    int columnIndex(QLatin1StringView name) const;

private:
    std::shared_ptr<const ColumnNames> m_columns = noColumns();
    static const std::shared_ptr<const ColumnNames> &noColumns();
    QList<QList<Value>> m_rows;
    qsizetype m_position = 0;
};

} // namespace tessaly::db
