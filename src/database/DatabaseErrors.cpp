#include "DatabaseErrors.h"

namespace tessaly::db::DatabaseError {

automation::AutomationError objectClosed()
{
    return automation::AutomationError(ObjectClosed,
                                       QStringLiteral("Operation is not allowed when the object is closed."),
                                       QStringLiteral("Tessaly.Database"));
}

automation::AutomationError objectOpen()
{
    return automation::AutomationError(ObjectOpen,
                                       QStringLiteral("Operation is not allowed when the object is open."),
                                       QStringLiteral("Tessaly.Database"));
}

} // namespace tessaly::db::DatabaseError
