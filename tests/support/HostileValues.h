#pragma once

#include <QList>
#include <QString>

namespace tessaly::testing {

// One hostile value and the name its test cases carry.
struct HostileValue
{
    const char *name;
    QString value;
};

// The one table of hostile values every entry of the component is tried
// with: quotes and SQL fragments, LIKE wildcards, NUL and control
// characters, direction controls, emoji, a 10,000-character text, "../",
// absolute paths, semicolons that would add keys to a connection string, and
// markup with template tags that a report must print, not read.
const QList<HostileValue> &hostileValues();

// Whether a person can type the value key by key: every character prints.
// NUL, control characters and direction controls only arrive by pasting.
bool typeable(const QString &value);

// The text a single-line box holding at most `maxLength` characters keeps of
// the value: its beginning, never half of a character outside the Basic
// Multilingual Plane.
QString boxKeeps(const QString &value, int maxLength);

} // namespace tessaly::testing
