#include "ServerLaboratory.h"

#include "database/Connection.h"
#include "database/ServerLaboratoryBuilder.h"
#include "interfaces/DemoDownloads.h"

namespace tessaly::bench {

ServerLaboratory::ServerLaboratory(const ServerTarget &server) : m_target(server)
{
    // The component names its procedures' schema by the Initial Catalog, so
    // the laboratory is the server's database "laboratory"; the bench's own
    // server holds nothing else of value.
    m_target.database = QStringLiteral("laboratory");
    dropDatabase();
    db::ServerLaboratoryBuilder::Content content;
    content.withDemoData = true;
    content.finish = interfaces::DemoDownloads::importStep();
    db::ServerLaboratoryBuilder::create(m_target.connectionString(), content);
}

void ServerLaboratory::dropDatabase() const
{
    db::Connection admin;
    admin.open(m_target.connectionString(QString::fromLatin1(db::ServerLaboratoryBuilder::MaintenanceDatabase)));
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_target.database));
}

ServerLaboratory::~ServerLaboratory()
{
    try {
        dropDatabase();
    } catch (...) {
        // The test server's cluster goes when it stops anyway.
    }
}

} // namespace tessaly::bench
