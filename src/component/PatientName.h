#pragma once

#include "tessaly_component_export.h"

#include <QString>

namespace tessaly::component {

// Whether two spellings of a patient's name name the same patient. The
// request, the analyser and the sample list each write names their own way
// ("O'BRIEN, SEAN" and "OBRIEN SEAN"), so case, blanks and punctuation do not
// count. An empty name names nobody and matches nothing.
class TESSALY_COMPONENT_EXPORT PatientName
{
public:
    static bool same(const QString &a, const QString &b);
};

} // namespace tessaly::component
