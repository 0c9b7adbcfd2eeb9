#include "control/MotorValve.h"

#include "framework/Registers.h"

namespace qd {
namespace {

using Module = ValveModuleRegisters;

std::span<const u8> channelsOf(MotorValve::Side side)
{
    return side == MotorValve::Side::Raise ? Module::raiseChannels : Module::lowerChannels;
}

} // namespace

void MotorValve::configure() const
{
    constexpr struct {
        u8 channel;
        u8 mode;
    } motorChannels[] = {{4, 7}, {5, 6}, {6, 6}, {7, 7}};
    for (const auto& [channel, mode] : motorChannels)
        writeRegU8(module.word(Module::Mode, channel), mode);
    for (const auto& [channel, mode] : motorChannels)
        writeRegU8(module.word(Module::Enabled, channel), 1);
}

bool MotorValve::input(Module::Input which) const
{
    return regU8(module.input(which)) != 0;
}

bool MotorValve::atLimit(Side side) const
{
    return input(side == Side::Raise ? Module::FullyOpen : Module::FullyClosed);
}

void MotorValve::pulse(Side side, u16 milliseconds) const
{
    for (const u8 channel : channelsOf(side))
        writeRegU16(module.word(Module::PulseLength, channel), milliseconds);
}

void MotorValve::switchOff(Side side) const
{
    for (const u8 channel : channelsOf(side))
        writeRegU8(module.word(Module::State, channel), 0);
}

void MotorValve::stop(Side side) const
{
    pulse(side, 0);
    switchOff(side);
}

u16 MotorValve::millisecondsLeft(Side side) const
{
    return regU16(module.word(Module::PulseLength, channelsOf(side).front()));
}

u16 MotorValve::pulseCount(Side side) const
{
    return regU16(module.word(Module::PulseCount, channelsOf(side).front()));
}

} // namespace qd
