#pragma once

#include "tessaly_resultentry_export.h"

#include "ResultSaver.h"

#include <QString>

namespace tessaly::resultentry {

// What the boxes of the window give a save is stored as typed, or the save is
// refused, on either laboratory, before anything is sent: a text holding half
// of a UTF-16 character pair (a lone surrogate, as a paste cut in the middle
// of an emoji or a broken program leaves) would be dropped without a word by
// one engine and fail the whole save on the other, and remarks longer than
// the laboratory keeps (LabContract::LongestText) are not cut behind the
// user's back.
class TESSALY_RESULTENTRY_EXPORT TypedText
{
public:
    // Throws an automation error (5) naming the box, the row and the place of
    // the first text of `request` that cannot be stored as typed: the
    // accession number, the sample number, the remarks, the reason of an
    // amendment, each row's value and result.
    static void require(const SaveRequest &request);

    // The index of the first unpaired surrogate of `text`, or -1.
    static qsizetype brokenCharacterAt(const QString &text);
};

} // namespace tessaly::resultentry
