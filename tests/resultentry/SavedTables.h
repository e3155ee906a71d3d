#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace tessaly::testing {

class LaboratoryFixture;
class PgClient;

// Every row of every table a save, a verification or an amendment writes,
// each as "table|value|value|...|" (Null as <null>), sorted: what a test
// compares before and after a save to see that it left all or nothing.
QStringList savedTables(const LaboratoryFixture &lab);
// The same through a libpq session of the test on a server laboratory (one
// made after a server restart, where the fixture's own session ended).
QStringList savedTables(PgClient &server);

// The rows only one of two readings holds, "- " before and "+ " after, one
// a line; empty when they hold the same rows. For readable failures.
std::string changedRows(const QStringList &before, const QStringList &after);

// The rows of `tables` that hold none of `keys` as a whole value (a request
// number, its reference number): what a save of that request leaves alone.
QStringList otherRequests(const QStringList &tables, const QStringList &keys);

} // namespace tessaly::testing
