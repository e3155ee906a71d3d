#pragma once

#include <QString>

namespace tessaly::db {

// How one engine writes what the laboratory contract names portably: an object
// of another catalogue ("patient_data..tbHospitalInfo") and a procedure call.
class Dialect
{
public:
    virtual ~Dialect() = default;
    virtual QString engineName() const = 0;
    // The name of table or view `object` in catalogue `database`; an empty
    // catalogue is the connection's own (its Initial Catalog).
    virtual QString qualifiedName(const QString &database, const QString &object) const = 0;
};

} // namespace tessaly::db
