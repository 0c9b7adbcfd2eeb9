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

// A word that holds the command already is left alone: a write of either word is a setting of the valve's, which the
// valve saves, and the apps that command it send their command every second. The valve acts on the words' values
// only (a clear latch bit, a change of the enable and method bits), so such a write would do nothing else; a command
// that the valve has taken over differs by its latch bit, and goes out again, to be taken over anew.
ValveWords ValveWordRegisters::send(ValveCommand command) const
{
    const ValveWords held = read();
    const ValveWords words = held.commanded(command);
    if (!isNullRegAddr(mode) && words.mode != held.mode)
        writeRegU16(mode, words.mode);
    if (!isNullRegAddr(features) && words.features != held.features)
        writeRegU16(features, words.features);
    return words;
}

} // namespace qd
