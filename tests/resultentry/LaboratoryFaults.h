#pragma once

#include <QString>

namespace tessaly::testing {

class LaboratoryFixture;

// Real failures of a laboratory, armed by the test on a marker: a row of the
// table `fault` (kind, request, previous) makes the laboratory's own objects
// fail the one call it names, each engine in its own way (SQLite: triggers,
// a view, a deferred foreign key and a procedure step; PostgreSQL: PL/pgSQL triggers and functions
// that RAISE EXCEPTION). The kinds:
//
//   test     the logbook read of `request`, once `previous` (if any) is logged
//   entry    the logbook entry of `request`
//   cutoff   the cut-off rows of `request`, or only row n of it when
//            `request` reads "REQUEST#n"
//   hema     the hematology worklist update naming `request`
//   commit   the commit of a save that wrote a cut-off row of `request`
//   verify   the verification of `request`
//   patient  the report's patient read of `request` (Lab_Get_PatientInformation)
//   report   the report's result read of `request` (Lab_Report_WithCutOff)
//
// The logbook is then a view over its real table, logbookTable().
class LaboratoryFaults
{
public:
    explicit LaboratoryFaults(const LaboratoryFixture &lab);

    // One fault at a time: the one armed last.
    void arm(const QString &kind, const QString &request, const QString &previous = QString()) const;
    void clear() const;

    // Words the laboratory's error carries for a fault of `kind`: a trigger's
    // or function's own text, or, where SQLite fails a read, its JSON error.
    QString told(const QString &kind) const;

    // A table of the laboratory as a session connection names it (those do
    // not find the server laboratory's tables unqualified).
    QString table(const QString &name) const;
    QString logbookTable() const { return table(QStringLiteral("tbLabLogbook_real")); }

private:
    void installEmbedded() const;
    void installOnServer() const;

    const LaboratoryFixture &m_lab;
};

} // namespace tessaly::testing
