#pragma once

#include "tessaly_interfaces_export.h"

#include <QString>

#include <stdexcept>

namespace tessaly::interfaces {

// Input from an analyser that is refused: where in it ("frame 3 at byte
// 245", "record 4 (R), field 7") and why, in words for the laboratory.
class TESSALY_INTERFACES_EXPORT AstmError : public std::runtime_error
{
public:
    AstmError(QString where, QString why);

    const QString &where() const { return m_where; }
    const QString &why() const { return m_why; }
    // "WHERE: WHY"
    QString message() const;

private:
    QString m_where;
    QString m_why;
};

} // namespace tessaly::interfaces
