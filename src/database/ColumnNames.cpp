#include "ColumnNames.h"

#include <QChar>

#include <algorithm>

namespace tessaly::db {

ColumnNames::ColumnNames(QStringList names) : m_names(std::move(names))
{
    m_byHash.reserve(size_t(m_names.size()));
    for (int i = 0; i < m_names.size(); ++i)
        m_byHash.emplace_back(foldedHash(m_names.at(i)), i);
    std::sort(m_byHash.begin(), m_byHash.end());
}

size_t ColumnNames::foldedHash(QStringView name)
{
    // Case folding keeps the number of UTF-16 units, and folds a unit that
    // is no surrogate to what QString's comparison folds it to. Surrogates
    // (folded in pairs there) count alike here, so two names that compare
    // equal always hash alike; the comparison decides.
    size_t hash = 14695981039346656037ull;
    for (const QChar c : name) {
        const char32_t unit = c.isSurrogate() ? 0xD800u : QChar::toCaseFolded(char32_t(c.unicode()));
        hash = (hash ^ unit) * 1099511628211ull;
    }
    return hash;
}

int ColumnNames::indexOf(QStringView name) const
{
    const size_t hash = foldedHash(name);
    auto it = std::lower_bound(m_byHash.begin(), m_byHash.end(), std::pair<size_t, int>(hash, -1));
    for (; it != m_byHash.end() && it->first == hash; ++it) {
        if (QStringView(m_names.at(it->second)).compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    }
    return -1;
}

} // namespace tessaly::db
