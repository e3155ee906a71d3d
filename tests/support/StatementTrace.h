#pragma once

#include <QSet>
#include <QString>

namespace tessaly::testing {

// The texts of the statements the embedded laboratory runs while a trace is
// alive, as SQLite reports them when each starts (its unexpanded text, so
// the values bound to it are not part of it; a trigger's statements come as
// "-- TRIGGER name"). install() must run before the connections to watch are
// opened: it makes SQLite call back on every connection this process opens
// from then on. One trace at a time.
class StatementTrace
{
public:
    static void install();

    StatementTrace();
    ~StatementTrace();
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    // The distinct statement texts seen so far.
    QSet<QString> texts() const;
};

} // namespace tessaly::testing
