#include "control/ValveCommand.h"

#include "framework/Registers.h"

#include <algorithm>

namespace qd {

ValveWords ValveWords::commanded(ValveCommand command) const
{
    using enum ValveCommand;
    constexpr ValveCommand moves[] = {ControlDp, ControlFlowRate, ControlSp, RampOpen, RampClose};
    const bool movesValve = std::ranges::count(moves, command) > 0;

    ValveWords words = *this;
    if (movesValve)
        words.mode = (mode & ~(commandBits | latched)) | static_cast<u16>(command);
    if (movesValve || command == TakeControl)
        words.features |= enabled | controlMethod;
    if (command == ReleaseControl)
        words.features &= ~controlMethod;
    return words;
}

ValveWords ValveWordRegisters::read() const
{
    return {regU16(mode), regU16(features)};
}

ValveWords ValveWordRegisters::send(ValveCommand command) const
{
    const ValveWords words = read().commanded(command);
    if (!isNullRegAddr(mode))
        writeRegU16(mode, words.mode);
    if (!isNullRegAddr(features))
        writeRegU16(features, words.features);
    return words;
}

} // namespace qd
