#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tessaly::bench {

// A fresh embedded demo laboratory in a temporary folder of the bench data,
// removed at the end.
class EmbeddedLaboratory
{
public:
    EmbeddedLaboratory();
    QString folder() const;
    QString connectionString() const;

private:
    QTemporaryDir m_dir;
};

} // namespace tessaly::bench
