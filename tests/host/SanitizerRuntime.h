#pragma once

#include <QProcessEnvironment>

namespace tessaly::testing {

// In a sanitized tree our libraries need the AddressSanitizer run-time loaded
// before anything else; a host built without it (python3, the documented cc
// line) gets it preloaded. The interpreter's and compiler's own leaks are not
// ours to check: leak detection is off in such a process (the C host built
// here with the sanitizers keeps it).
inline QProcessEnvironment withSanitizerRuntime(QProcessEnvironment environment)
{
    const QString runtime = environment.value(QStringLiteral("TESSALY_TEST_SANITIZER_PRELOAD"));
    if (!runtime.isEmpty()) {
        environment.insert(QStringLiteral("LD_PRELOAD"), runtime);
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    }
    return environment;
}

} // namespace tessaly::testing
