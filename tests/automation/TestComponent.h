#pragma once

#include "automation/DispatchObject.h"

#include <cstdint>

namespace tessaly::automation::testing {

// A component class with members of every kind the dispatch layer handles:
// Describe reports the types and values its arguments arrived with, Width is
// write-only, Summary and Area read it back, Fail raises error 5 and
// FailWith error 5 with the given description, Child returns a new object.
class TestDispatch : public IDispatchObject
{
public:
    static constexpr const char *ProgId = "Tessaly.TestDispatch";
    static constexpr const char *ClassId = "{0B6F2C7E-3A51-4D9B-8E04-5C1A9F7D2B63}";

    static const TypeDescription &typeInfo();
    const TypeDescription &typeDescription() const override { return typeInfo(); }

protected:
    Variant invokeSlot(const MemberDesc &member, const QList<Variant> &arguments) override;

private:
    int16_t m_width = 0;
};

// A class whose creation fails the way a component fails when its database
// cannot be opened.
class FailingCreation : public IDispatchObject
{
public:
    static constexpr const char *ProgId = "Tessaly.TestFailingCreation";
    static constexpr const char *ClassId = "{9D3E5A81-72C4-4B0F-A6E9-13B8D4C0F5A2}";

    FailingCreation();

    static const TypeDescription &typeInfo();
    const TypeDescription &typeDescription() const override { return typeInfo(); }

protected:
    Variant invokeSlot(const MemberDesc &member, const QList<Variant> &arguments) override;
};

} // namespace tessaly::automation::testing
