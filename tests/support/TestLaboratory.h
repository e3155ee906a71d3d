#pragma once

#include "TestEnvironment.h"

#include <QString>

namespace tessaly::testing {

// A test's own laboratory: the demo laboratory built afresh in the test's
// temporary folder, the connection settings pointing at it, and (when asked)
// the sibling component registered in the test's class registry.
class TestLaboratory : public TestEnvironment
{
public:
    enum class Sibling { Registered, Unregistered };
    explicit TestLaboratory(Sibling sibling = Sibling::Registered, bool withDemoData = true);

    QString folder() const { return filePath(QStringLiteral("lab")); }
    QString faxFolder() const { return filePath(QStringLiteral("fax")); }

    // Registers a library of the component folder ("libtessaly.so", ...).
    static void registerComponentLibrary(const QString &fileName);
};

} // namespace tessaly::testing
