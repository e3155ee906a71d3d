/*
 * Checks the texts of a save request before it is sent and throws on the first one that cannot be
 * stored as typed. TypedText::require walks the request in a fixed order, header texts first and
 * then the rows from the top, so one message names one box. It changes nothing in the request.
 */
#include "TypedText.h"

#include "automation/AutomationError.h"
#include "database/LabContract.h"

#include <QLocale>

namespace tessaly::resultentry {

namespace {

QString count(qsizetype n) { return QLocale(QLocale::English).toString(qlonglong(n)); }

void refuse(const QString &text) { throw automation::AutomationError(automation::ErrorNumber::InvalidProcedureCall, text); }

void requireWhole(const QString &box, const QString &text)
{
    const qsizetype at = TypedText::brokenCharacterAt(text);
    if (at < 0)
        return;
    // The position is counted from 1 in UTF-16 units, so an emoji before the broken half counts as
    // two characters.
    refuse(QStringLiteral("%1 cannot be stored as typed: character %2 is a broken one (U+%3, half of a character "
                          "pair, as a cut paste leaves). Type it again; nothing was saved.")
               .arg(box)
               .arg(at + 1)
               .arg(QString::number(text.at(at).unicode(), 16).toUpper()));
}

QString rowBox(const char *what, int row, const RequestRow &cells)
{
    // A row without an exam name is named by its item id instead.
    const QString exam = cells.examName.trimmed().isEmpty() ? cells.itemId.trimmed() : cells.examName.trimmed();
    return QStringLiteral("The %1 of row %2 (%3)").arg(QLatin1String(what)).arg(row).arg(exam);
}

} // namespace

qsizetype TypedText::brokenCharacterAt(const QString &text)
{
    // A high surrogate followed by a low one is stepped over as a pair. In "A", a whole pair and a
    // lone high half, the indexes are 0, 1 to 2 and 3, and 3 is returned; the bounds test keeps
    // that last half from being read past the end.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

void TypedText::require(const SaveRequest &request)
{
    requireWhole(QStringLiteral("The accession number"), request.accessionNum);
    requireWhole(QStringLiteral("The sample number"), request.sampleNum);
    requireWhole(QStringLiteral("The remarks"), request.remarks);
    if (request.remarks.size() > db::LabContract::LongestText)
        refuse(QStringLiteral("The remarks hold %1 characters; the laboratory keeps at most %2. Shorten them; nothing "
                              "was saved.")
                   .arg(count(request.remarks.size()), count(db::LabContract::LongestText)));
    requireWhole(QStringLiteral("The reason of the amendment"), request.amendmentReason);
    for (int r = 0; r < request.rows.size(); ++r) {
        const RequestRow &row = request.rows.at(r);
        requireWhole(rowBox("value", r + 1, row), row.value);
        requireWhole(rowBox("result", r + 1, row), row.result);
    }
}

} // namespace tessaly::resultentry
