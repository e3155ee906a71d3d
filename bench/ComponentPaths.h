#pragma once

#include "PathCase.h"

namespace tessaly::db {
class Connection;
}

namespace tessaly::bench {

// The component's own path for each pair: what the component runs, through
// its database layer and the result-entry logic, without a window.
namespace ComponentPaths {

// Show_ResultEntry's reads and Fill_Results: the hospital header, the
// patient and request context, the sample of the request, its downloaded
// results (mode 3) and the requested-exams grid's rows. Returns how many
// downloaded and grid rows it read.
size_t open(db::Connection &conn, const PathCase &c, const QString &requestNum);
// The sample lookup's load (mode 1).
void lookup(db::Connection &conn, const PathCase &c);
// The take-over's plan: one mode-4 call per downloaded row that matches.
size_t takeOver(db::Connection &conn, const PathCase &c);
void save(db::Connection &conn, const resultentry::SaveRequest &request);

} // namespace ComponentPaths

} // namespace tessaly::bench
