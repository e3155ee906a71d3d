#include "Recordset.h"

#include "DatabaseErrors.h"

namespace tessaly::db {

namespace {

using automation::AutomationError;

AutomationError itemNotFound()
{
    return AutomationError(DatabaseError::ItemNotFound,
                           QStringLiteral("Item cannot be found in the collection corresponding to the "
                                          "requested name or ordinal."),
                           QStringLiteral("Tessaly.Database"));
}

AutomationError noCurrentRecord()
{
    return AutomationError(DatabaseError::BofOrEof,
                           QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                          "deleted. Requested operation requires a current record."),
                           QStringLiteral("Tessaly.Database"));
}

} // namespace

Recordset::Recordset(QStringList columns, QList<QList<Value>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{}

void Recordset::moveNext()
{
    if (eof())
        throw noCurrentRecord();
    ++m_position;
}

const Value &Recordset::field(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw itemNotFound();
    return field(index);
}

const Value &Recordset::field(int index) const
{
    if (index < 0 || index >= columnCount())
        throw itemNotFound();
    if (eof())
        throw noCurrentRecord();
    const QList<Value> &row = m_rows.at(m_position);
    if (index >= row.size())
        throw itemNotFound();
    return row.at(index);
}

bool Recordset::hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

int Recordset::columnIndex(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace tessaly::db
