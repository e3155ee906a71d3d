#pragma once

#include "CommandTable.h"

namespace tessaly::host {

// export-hl7 and export-fhir: the verified results of a request sent on as
// an HL7 v2.5.1 ORU^R01 message or a FHIR R4 Bundle, written to standard
// output or into a file.
class ExportCommands
{
public:
    static CommandSpec hl7();
    static CommandSpec fhir();
};

} // namespace tessaly::host
