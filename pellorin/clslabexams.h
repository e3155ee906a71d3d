#pragma once

#include "automation/DispatchObject.h"

namespace pellorin {

// The exam-codes component that the result-entry component creates and holds
// while it lives. Nothing of it is called, so its interface is empty.
class clslabexams : public tessaly::automation::IDispatchObject
{
public:
    static constexpr const char *ProgId = "Pellorin.clslabexams";
    static constexpr const char *ClassId = "{2E7A4F19-6C3B-4D85-B0E2-91F4C7A83D56}";

    static const tessaly::automation::TypeDescription &typeInfo();
    const tessaly::automation::TypeDescription &typeDescription() const override { return typeInfo(); }

protected:
    tessaly::automation::Variant invokeSlot(const tessaly::automation::MemberDesc &member,
                                            const QList<tessaly::automation::Variant> &arguments) override;
};

} // namespace pellorin
