#include "measurement/IoPoints.h"

#include "devices/transmitters/JmtRegisters.h"
#include "framework/AppTable.h"
#include "framework/NumberTypes.h"
#include "framework/Registers.h"
#include "io/IoRegisters.h"
#include "platform/Bytes.h"

namespace qd {
namespace {

bool keepsParametersInOwnArray(RegAddr input, IoBoard board)
{
    return getAppType(input.app) == AppType::Io && (isIoModuleArray(input) || board == IoBoard::ParametersInOwnArray);
}

/// References that lead in a circle are given up after this many, as the register readers do.
constexpr int longestReferenceChain = 16;

bool isNumberType(RegType type)
{
    return type == RegTypeSTATUSFLOAT || (type != RegTypeSTRING && withNumberType(type, [](auto) {}));
}

/// Whether the register whose value `raw` holds, of type `type`, or the one that it refers to, answers a number.
bool leadsToNumber(RegType type, RegValueBuffer& raw)
{
    for (int hop = 0; type == RegTypeREGISTER; ++hop) {
        if (hop == longestReferenceChain)
            return false;
        type = readRegisterRaw(load<RegAddr>(raw), raw);
    }
    return type != RegTypeInvalid && isNumberType(type);
}

} // namespace

bool readsAsNumber(RegAddr source)
{
    RegValueBuffer raw;
    return leadsToNumber(readRegisterRaw(source, raw), raw);
}

StatusFloat readInputSource(RegAddr source)
{
    // A run reads its inputs every second, and most are floats with or without a status: those take one read.
    RegValueBuffer raw;
    const RegType type = readRegisterRaw(source, raw);
    if (type == RegTypeSTATUSFLOAT)
        return load<StatusFloat>(raw);
    if (type == RegTypeFLOAT)
        return {load<float>(raw), StatusFloat::good};
    if (!leadsToNumber(type, raw))
        return {0, sourceFailed};
    return readRegisterAsStatusFloat(source);
}

u8 getIoPointParamArray(RegAddr input, IoBoard board)
{
    constexpr u8 remoteIoParameterArray = 102;

    const AppType type = getAppType(input.app);
    if (keepsParametersInOwnArray(input, board))
        return input.array;
    if (type == AppType::Io)
        return board == IoBoard::ParametersInArray5 ? 5 : IoRegister::CalibrationFields;
    if (isInCategory(type, AppCategory::TransmitterInputs))
        return JmtArray::calibrationFields;
    return type == AppType::RemoteIo100 ? remoteIoParameterArray : 0;
}

u16 getIoPointParamIndex(RegAddr input, u32 parameter, IoBoard board)
{
    constexpr u32 registersPerPoint = 16;
    constexpr u32 pointBits = 0x0FFF;

    if (keepsParametersInOwnArray(input, board))
        return static_cast<u16>((input.index + 1u) * registersPerPoint + parameter);
    return static_cast<u16>(((input.index & pointBits) * registersPerPoint + parameter) | (input.index & ~pointBits));
}

float readIoPointParam(RegAddr input, u32 parameter)
{
    const u8 array = getIoPointParamArray(input);
    return array ? regFloat({input.app, array, getIoPointParamIndex(input, parameter)}) : 0;
}

bool isOnboardAnalogInput(RegAddr input)
{
    return input.array == IoRegister::AnalogInputs && getAppType(input.app) == AppType::Io;
}

bool isTransmitterInput(RegAddr input)
{
    return input.array == JmtArray::values && getAppType(input.app) == AppType::Transmitters;
}

bool isIoAppRegister(RegAddr input)
{
    return isInCategory(getAppType(input.app), AppCategory::IoInputs);
}

} // namespace qd
