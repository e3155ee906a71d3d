#include "AstmError.h"

namespace tessaly::interfaces {

// The base is initialised before the members, so what() is built before the two texts are moved
// away.
AstmError::AstmError(QString where, QString why)
    : std::runtime_error((where + QStringLiteral(": ") + why).toStdString()),
      m_where(std::move(where)),
      m_why(std::move(why))
{
}

QString AstmError::message() const { return m_where + QStringLiteral(": ") + m_why; }

} // namespace tessaly::interfaces
