#pragma once

#include "ServerTarget.h"

namespace tessaly::bench {

// A fresh demo laboratory on the test server (its database "laboratory",
// replaced if there is one), dropped at the end.
class ServerLaboratory
{
public:
    explicit ServerLaboratory(const ServerTarget &server);
    ~ServerLaboratory();
    ServerLaboratory(const ServerLaboratory &) = delete;
    ServerLaboratory &operator=(const ServerLaboratory &) = delete;

    const ServerTarget &target() const { return m_target; }

private:
    void dropDatabase() const;

    ServerTarget m_target;
};

} // namespace tessaly::bench
