#include "DispatchObject.h"

#include "AutomationError.h"

namespace tessaly::automation {

namespace {

// Automation callers write obj.Member for a method without arguments and
// obj.Member() for a property they read, so each kind falls back to the other.
const MemberDesc *lookUp(const TypeDescription &description, const QString &name, MemberKind kind)
{
    if (const MemberDesc *member = description.findMember(name, kind))
        return member;
    if (kind == MemberKind::PropertyGet)
        return description.findMember(name, MemberKind::Method);
    if (kind == MemberKind::Method)
        return description.findMember(name, MemberKind::PropertyGet);
    return nullptr;
}

} // namespace

Variant IDispatchObject::invoke(const QString &member, MemberKind kind, const QList<Variant> &arguments)
{
    const TypeDescription &description = typeDescription();
    const MemberDesc *found = lookUp(description, member, kind);
    if (!found)
        throw AutomationError::standard(ErrorNumber::ObjectDoesNotSupportMember, description.className);
    if (arguments.size() > found->params.size())
        throw AutomationError::standard(ErrorNumber::WrongNumberOfArguments, description.className);

    QList<Variant> converted;
    converted.reserve(found->params.size());
    for (qsizetype i = 0; i < found->params.size(); ++i) {
        const ParamDesc &param = found->params.at(i);
        const bool given = i < arguments.size() && !arguments.at(i).isMissing();
        if (!given && !param.optional)
            throw AutomationError::standard(ErrorNumber::WrongNumberOfArguments, description.className);
        const Variant &value = given ? arguments.at(i) : param.defaultValue;
        converted.append(value.convertedTo(param.type));
    }
    const Variant result = invokeSlot(*found, converted);
    if (found->returnType == VarType::Empty)
        return result;
    return result.convertedTo(found->returnType);
}

} // namespace tessaly::automation
