#pragma once

#include "tessaly_interfaces_export.h"

#include "AstmDelimiters.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly::interfaces {

// One record of a message, cut into fields by its header's delimiters.
// Fields are numbered as the standard numbers them: field 1 is the record
// type ("R"), field 2 its sequence number; the header's field 2 is its
// delimiters. Values are read from a field's first repeat, escape sequences
// decoded (&F& &S& &R& &E&, &Xhh...& bytes, &H& &N& dropped).
class TESSALY_INTERFACES_EXPORT AstmRecord
{
public:
    // The longest record taken, in bytes.
    static constexpr qsizetype MaxLength = 1 << 16;

    // Throws AstmError naming the record for one that is too long, holds a
    // control character or a byte that is no UTF-8, or has no type letter
    // followed by the field delimiter.
    AstmRecord(QByteArray text, int number, const AstmDelimiters &delimiters);

    char type() const { return m_text[0]; }
    int number() const { return m_number; }
    // "record 4 (R)", "record 4 (R), field 7"
    QString where() const;
    QString where(int field) const;

    int fieldCount() const { return int(m_fields.size()); }
    // Component `component` (from 1) of the field's first repeat, decoded;
    // empty when absent. Throws AstmError for a bad escape sequence.
    QString component(int field, int component) const;
    // Every component of the field's first repeat, decoded.
    QStringList components(int field) const;
    // The first component from `from` on that is not blank, as it stands;
    // empty when none.
    QString firstNonBlankComponent(int field, int from = 1) const;

private:
    QString decoded(const QByteArray &raw, int field) const;

    QByteArray m_text;
    int m_number;
    AstmDelimiters m_delimiters;
    QList<QByteArray> m_fields;
};

} // namespace tessaly::interfaces
