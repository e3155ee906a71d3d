#include "ColumnNames.h"

#include <QChar>

#include <algorithm>

namespace tessaly::db {

namespace {

// One UTF-16 unit as QString's comparison ignoring case folds it. Case
// folding keeps the number of units, and folds a unit that is no surrogate
// alone; surrogates (folded in pairs there) all count alike here, so two
// names that compare equal always hash alike. The comparison decides.
char32_t folded(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char32_t(unit + (u'a' - u'A')) : char32_t(unit);
    if (QChar::isSurrogate(unit))
        return 0xD800;
    return QChar::toCaseFolded(char32_t(unit));
}

template<class View>
size_t foldedHashOf(View name)
{
    size_t hash = 14695981039346656037ull;
    for (qsizetype i = 0; i < name.size(); ++i)
        hash = (hash ^ folded(char16_t(name[i].unicode()))) * 1099511628211ull;
    return hash;
}

// Whether `column` equals `name` ignoring case, as QString::compare does;
// texts of ASCII alone are compared here, without Qt's folding tables.
template<class View>
bool equalIgnoringCase(QStringView column, View name)
{
    if (column.size() != name.size())
        return false;
    for (qsizetype i = 0; i < column.size(); ++i) {
        const char16_t a = column[i].unicode();
        const char16_t b = char16_t(name[i].unicode());
        if (a >= 0x80 || b >= 0x80)
            return column.compare(name, Qt::CaseInsensitive) == 0;
        if (folded(a) != folded(b))
            return false;
    }
    return true;
}

} // namespace

ColumnNames::ColumnNames(QStringList names) : m_names(std::move(names))
{
    m_byHash.reserve(size_t(m_names.size()));
    for (int i = 0; i < m_names.size(); ++i)
        m_byHash.emplace_back(foldedHashOf(QStringView(m_names.at(i))), i);
    std::sort(m_byHash.begin(), m_byHash.end());
}

template<class View>
int ColumnNames::find(View name) const
{
    const size_t hash = foldedHashOf(name);
    auto it = std::lower_bound(m_byHash.begin(), m_byHash.end(), std::pair<size_t, int>(hash, -1));
    for (; it != m_byHash.end() && it->first == hash; ++it) {
        if (equalIgnoringCase(QStringView(m_names.at(it->second)), name))
            return it->second;
    }
    return -1;
}

int ColumnNames::indexOf(QStringView name) const { return find(name); }

int ColumnNames::indexOf(QLatin1StringView name) const { return find(name); }

} // namespace tessaly::db
