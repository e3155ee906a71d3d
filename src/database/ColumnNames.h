#pragma once

#include "tessaly_database_export.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <utility>
#include <vector>

namespace tessaly::db {

// The column names of a result with an index for finding a column by name
// in any case: a result of many columns (the 36 of a request's context) is
// read by name column after column, and a search through the names, each
// compared ignoring case, made that a cost per field. Made once per
// statement and shared by the record sets it gives.
class TESSALY_DATABASE_EXPORT ColumnNames
{
public:
    ColumnNames() = default;
    explicit ColumnNames(QStringList names);

    const QStringList &names() const { return m_names; }
    int count() const { return int(m_names.size()); }
    // The first column whose name equals `name` ignoring case, as
    // QString::compare(..., Qt::CaseInsensitive) does; -1 when none.
    int indexOf(QStringView name) const;
    int indexOf(QLatin1StringView name) const;

private:
    template<class View>
    int find(View name) const;

    QStringList m_names;
    std::vector<std::pair<size_t, int>> m_byHash; // (hash, column), sorted
};

} // namespace tessaly::db
