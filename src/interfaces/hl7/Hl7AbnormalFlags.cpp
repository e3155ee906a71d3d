/*
 * Gives a result's abnormal flags as a list of HL7 codes, the reading's before the analyser's.
 */
#include "Hl7AbnormalFlags.h"

namespace tessaly::interfaces {

namespace {

const QStringList TableCodes = {QStringLiteral("H"),  QStringLiteral("L"), QStringLiteral("HH"),
                                QStringLiteral("LL"), QStringLiteral("A"), QStringLiteral("AA"),
                                QStringLiteral("N"),  QStringLiteral("<"), QStringLiteral(">")};

} // namespace

QStringList Hl7AbnormalFlags::of(const component::ResultInterpretation &interpretation)
{
    using Reading = component::ResultInterpretation::Reading;
    QStringList codes;
    if (interpretation.reading() == Reading::Reactive)
        codes << QStringLiteral("A");
    else if (interpretation.reading() == Reading::NonReactive)
        codes << QStringLiteral("N");
    const QString flag = interpretation.analyserFlag();
    if (!flag.isEmpty()) {
        const QString code = TableCodes.contains(flag) ? flag : QStringLiteral("A");
        // A reactive result with an unlisted flag yields A twice over, and this test leaves one.
        // Non-reactive with H gives N and H, as the two codes differ.
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

} // namespace tessaly::interfaces
