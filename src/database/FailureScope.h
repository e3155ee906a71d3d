#pragma once

namespace tessaly::db {

// What a failing call inside a transaction undoes.
//
// Call: the call alone; the transaction goes on and what it did before the
// failure may still be committed. On the embedded laboratory a procedure of
// several steps then runs in a savepoint of its own.
//
// Transaction: the caller rolls the whole transaction back on any failure
// (a save that lands whole or not at all), so no call needs a savepoint of
// its own. The embedded laboratory rolls the transaction back at the
// failure and refuses every call and the commit until the caller's
// roll-back ends it: nothing half-done can be committed. A server reached
// through ODBC undoes the whole transaction on an error in either scope
// (psqlODBC's Protocol=7.4-1).
enum class FailureScope { Call, Transaction };

} // namespace tessaly::db
