#pragma once

#include "tessaly_interfaces_export.h"

#include "database/LaboratoryBuilder.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace tessaly::db {
class Connection;
}

namespace tessaly::interfaces {

// The demo laboratory's analyser downloads: the messages its analysers sent
// (demo/downloads.astm of the laboratory scripts, dated on the day of its
// first header) replayed on `day` and taken in through the analyser import,
// as a laboratory takes a real analyser's. Every engine's demo laboratory
// gets them this way, after its demo script; the demo rows of the script
// (worklist, hematology runs) are dated on the database's today, the same
// day on the machine that builds it.
class TESSALY_INTERFACES_EXPORT DemoDownloads
{
public:
    // The shipped messages, in a scripts folder.
    static QString file(const QString &scriptsFolder = db::LaboratoryBuilder::scriptsFolder());

    // The shipped messages with their dates moved to `day`, one record a
    // line (CR LF), as the import reads them.
    static QByteArray messages(QDate day, const QString &scriptsFolder = db::LaboratoryBuilder::scriptsFolder());

    // The day the demo script dated the laboratory's demo rows on (the
    // request date of its first demo request), read from the laboratory:
    // the downloads go on that day even when the build crosses midnight
    // between the script and the import.
    static QDate laboratoryDay(db::Connection &connection);

    // Imports messages(day) into the laboratory of `connection` and returns
    // them. Throws an automation error naming the file when it cannot be read
    // or a message of it is refused (nothing of that message written); a
    // second import writes nothing.
    static QByteArray import(db::Connection &connection, QDate day,
                             const QString &scriptsFolder = db::LaboratoryBuilder::scriptsFolder());
    // The same on the laboratory's own day.
    static QByteArray import(db::Connection &connection);

    // The step a laboratory builder runs last (LaboratoryGeneration::finish,
    // ServerLaboratoryBuilder::Content::finish): import() into the
    // laboratory it is given, so that a refused message undoes the build.
    // `imported`, when given, receives the messages taken.
    static std::function<void(const QString &connectionString)> importStep(QByteArray *imported = nullptr);
};

} // namespace tessaly::interfaces
