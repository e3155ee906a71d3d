#pragma once

#include "tessaly_interfaces_export.h"

#include "component/ResultInterpretation.h"

#include <QStringList>

namespace tessaly::interfaces {

// OBX-8 of a result: its reading as codes of HL7 Table 0078 (Abnormal
// flags). The cut-off form's reading comes first: reactive is A (abnormal),
// non-reactive N (normal); version 2.5.1 has no code of its own for either.
// Then the analyser's flag: H, L, HH, LL, A, AA, N, < and > as they stand,
// any other flag as A, since the analyser marked the result for attention.
// Each code once, in that order; none when the row has nothing to say.
class TESSALY_INTERFACES_EXPORT Hl7AbnormalFlags
{
public:
    static QStringList of(const component::ResultInterpretation &interpretation);
};

} // namespace tessaly::interfaces
