#pragma once

#include "tessaly_interfaces_export.h"

#include "ExportedRequest.h"

namespace tessaly::db {
class Connection;
}

namespace tessaly::interfaces {

// Reads a verified request from the laboratory: its patient information,
// its result report (the cut-off or short-form report, as the request's form
// decides; rows of a short form without a value are left out) and, for a
// cut-off form, the exams' normal values as the reference ranges.
class TESSALY_INTERFACES_EXPORT ExportedRequestReader
{
public:
    // Throws ExportRefused for a request the laboratory does not know, one
    // not verified (an amendment clears the verification until the request
    // is verified again), one whose form has no report, or one without
    // results; db::DatabaseException when the laboratory fails.
    static ExportedRequest read(db::Connection &conn, const QString &requestNum);
};

} // namespace tessaly::interfaces
