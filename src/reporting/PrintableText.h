#pragma once

#include "tessaly_reporting_export.h"

#include <QString>

namespace tessaly::reporting {

// A value entered by people, made safe to print: bidirectional embedding,
// override and isolate controls (U+202A to U+202E, U+2066 to U+2069) are
// removed, so that a value cannot reverse what the report around it says,
// and a character no installed font can draw (an emoji on most laboratory
// machines) is printed as the visible replacement character U+FFFD instead
// of vanishing. A value longer than the laboratory takes from a box
// (LabContract::LongestText) prints its beginning and says how much was left
// out: a megabyte of remarks stored by another program prints as one page,
// not hundreds.
class TESSALY_REPORTING_EXPORT PrintableText
{
public:
    static QString of(const QString &value);

    // What follows a value cut to the longest text: " [… 996,000 more characters not printed]".
    static QString cutNote(qsizetype leftOut);

    static bool isBidiControl(char32_t c);
    // Whether some font of the machine draws `c`; looked up once per character.
    static bool isDrawable(char32_t c);
};

} // namespace tessaly::reporting
