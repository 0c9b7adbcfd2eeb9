#include "control/operations/Operands.h"

#include "framework/NumberTypes.h"
#include "framework/Registers.h"
#include "qdCommon/Text.h"

namespace qd::operations {
namespace {

/// Calls `use` with the value, if it is a number of up to 32 bits.
template <class Use>
void withNumber(const Operand& operand, Use use)
{
    const RegType type = operand.type == RegTypeSTATUSFLOAT ? RegTypeFLOAT : canonicalType(operand.type);
    withNumberType(type, [&]<class Number>(Number) {
        if constexpr (sizeof(Number) == sizeof(u8))
            use(operand.raw[0]);
        else if constexpr (sizeof(Number) <= sizeof(u32))
            use(load<Number>(operand.raw));
    });
}

void transferBlock(RegAddr source, RegAddr target, u16 count, bool clearSources)
{
    if (isNullRegAddr(source) || isNullRegAddr(target))
        return;
    const bool sameArray = source.app == target.app && source.array == target.array;
    for (u32 k = count; k-- > 0;) {
        const RegAddr from = offsetBy(source, k);
        CopyRegister(from, offsetBy(target, k));
        const bool inTarget = sameArray && from.index >= target.index && from.index < target.index + count;
        if (clearSources && !inTarget)
            writeRegU8(from, 0);
    }
}

} // namespace

Operand Operand::read(RegAddr source)
{
    constexpr int longestChain = 16;
    Operand operand;
    for (int hop = 0; hop <= longestChain; ++hop, source = load<RegAddr>(operand.raw)) {
        operand.type = readRegisterRaw(source, operand.raw);
        if (operand.type != RegTypeREGISTER)
            return operand;
    }
    return {};
}

Operand Operand::of(float value)
{
    Operand operand{RegTypeFLOAT};
    store(operand.raw, value);
    return operand;
}

float Operand::asFloat() const
{
    float value = type == RegTypeSTRING ? static_cast<float>(parseDouble(textIn(raw))) : 0;
    withNumber(*this, [&](auto number) { value = static_cast<float>(number); });
    return value;
}

void Operand::writeTo(RegAddr target) const
{
    if (isNullRegAddr(target))
        return;
    if (type == RegTypeSTRING)
        writeRegString(target, textIn(raw));
    withNumber(*this, [&](auto number) { writeRegisterFrom(target, number); });
}

void CopyRegister(RegAddr source, RegAddr target)
{
    Operand::read(source).writeTo(target);
}

void CopyBlock(RegAddr source, RegAddr target, u16 count)
{
    transferBlock(source, target, count, false);
}

void MoveBlock(RegAddr source, RegAddr target, u16 count)
{
    transferBlock(source, target, count, true);
}

} // namespace qd::operations
