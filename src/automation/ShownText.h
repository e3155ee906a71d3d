#pragma once

#include "tessaly_automation_export.h"

#include <QString>

namespace tessaly::automation {

// A text as a message shows it when it names what was wrong with it: control
// characters (a NUL, an escape, a line break) written as \xNN, so that the
// message stays one readable line, and a long text cut after `limit`
// characters with "...".
class TESSALY_AUTOMATION_EXPORT ShownText
{
public:
    static QString of(const QString &text, qsizetype limit = 200);
};

} // namespace tessaly::automation
