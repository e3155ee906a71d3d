#pragma once

#include "tessaly_component_export.h"

#include <QString>

#include <optional>

namespace tessaly::component {

// An exam's critical limits (tbLabExamLimit): a value below the low limit or
// above the high limit is critical; a value on a limit is not. A missing
// limit holds nothing on its side; a value that reads as no number (a word
// such as "REACTIVE", a text with "<") is never critical.
class TESSALY_COMPONENT_EXPORT CriticalRange
{
public:
    enum class Side { None, Low, High };

    CriticalRange() = default;
    CriticalRange(std::optional<double> low, std::optional<double> high) : m_low(low), m_high(high) {}
    // From the laboratory's texts; an empty or unreadable text is no limit.
    static CriticalRange fromTexts(const QString &low, const QString &high);
    // A value as typed or sent: blanks around it, a point as decimal mark.
    static std::optional<double> number(const QString &value);

    Side sideOf(const QString &value) const;
    bool isCritical(const QString &value) const { return sideOf(value) != Side::None; }

    std::optional<double> low() const { return m_low; }
    std::optional<double> high() const { return m_high; }
    // "below 2.5" / "above 6.5" / "below 2.5 or above 6.5"
    QString described() const;

private:
    std::optional<double> m_low;
    std::optional<double> m_high;
};

} // namespace tessaly::component
