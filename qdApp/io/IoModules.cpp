/*
 * Simulates the I/O bus modules in memory: analog outputs with their parameters, and for valve
 * modules also digital inputs and switched or pulsed channels. A key in the inputs decides whether
 * a module is fitted, but its state is kept either way. Register indexes are checked here, and an
 * unknown one reads as nothing or refuses the write. Pulses need no timer: a channel stores when
 * its pulse ends and compares that with the uptime whenever it is asked.
 */
#include "io/IoModules.h"

#include "platform/Clock.h"
#include "platform/Inputs.h"

#include <algorithm>
#include <cmath>
#include <fmt/core.h>

namespace qd {
namespace {

using Valve = ValveModuleRegisters;
constexpr float fullScalePercent = 100;

struct ChannelWord {
    Valve::Word word;
    u32 channel;
};

// Splits a data index into word and channel: 47 is PulseLength (45) of channel 2. The ranges do
// not overlap, and 53 to 61 belong to none.
std::optional<ChannelWord> channelWordAt(u32 index)
{
    for (const auto word : {Valve::Enabled, Valve::State, Valve::Mode, Valve::PulseLength, Valve::PulseCount})
        if (index >= word && index < word + Valve::channelCount)
            return ChannelWord{word, index - word};
    return std::nullopt;
}

} // namespace

// `fitted_` is initialized from `key_` by its default initializer, so `key_` must stay declared
// before it.
CqdioModule::CqdioModule(std::string key, u32 address, std::string identity, u32 outputCount)
    : key_(std::move(key)), address_(static_cast<u8>(address)), identity_(std::move(identity)),
      outputCount_(outputCount)
{
}

CqdioModule::CqdioModule(u32 number)
    : CqdioModule(fmt::format("analog_module_{}", number), AnalogModuleRegisters::firstAddress + 2 * number,
                  fmt::format("{}-001 Analog outputs", AnalogModuleRegisters::partNumber),
                  AnalogModuleRegisters::outputCount)
{
}

bool CqdioModule::IsFitted() const
{
    return inputs().isOn(fitted_, false);
}

std::optional<float> CqdioModule::ReadConfig(u32 index) const
{
    if (index < outputCount_)
        return outputs[index];
    // Parameters start at 16, so index 37 is element 21: parameter 5 of output 1.
    return IsParameter(index) ? std::optional(parameters_[index - firstParameter]) : std::nullopt;
}

bool CqdioModule::WriteConfig(u32 index, float value)
{
    // NaN has to be refused here, since clamp would let it through. Outputs are then limited, 130
    // becoming 100, while parameters are stored as given.
    if (!std::isfinite(value) || (index >= outputCount_ && !IsParameter(index)))
        return false;
    if (index < outputCount_)
        outputs[index] = std::clamp(value, 0.0f, fullScalePercent);
    else
        parameters_[index - firstParameter] = value;
    return true;
}

void CqdioModule::Show(std::string& lines) const
{
    for (u32 output = 0; output < outputCount_; ++output)
        lines += fmt::format("{}_output_{} = {}\n", key_, output, outputs[output]);
}

Cqdio5817301::Cqdio5817301(u32 number)
    : CqdioModule(fmt::format("valve_module_{}", number), Valve::firstAddress + 2 * number,
                  fmt::format("{}-001 Valve control", Valve::partNumber), 1)
{
    // Inputs count from 1, so input 1 has key 0; ReadData subtracts the same offset.
    for (u32 input = Valve::FullyOpen; input <= Valve::inputCount; ++input)
        inputKeys_.emplace_back(fmt::format("{}_input_{}", Key(), input));
}

u16 Cqdio5817301::Channel::pulseLeft() const
{
    // The min stops the unsigned subtraction from wrapping once the pulse is over: an end at 5000
    // leaves 300 at 4700 and 0 at 5200. The rest fits in 16 bits because the length was written as
    // a u16.
    return static_cast<u16>(pulseEndMs - std::min(pulseEndMs, uptimeMs()));
}

std::optional<u16> Cqdio5817301::ReadData(u32 index) const
{
    if (index >= Valve::FullyOpen && index <= Valve::inputCount)
        return inputs().isOn(inputKeys_[index - Valve::FullyOpen], false);
    const auto at = channelWordAt(index);
    if (!at)
        return std::nullopt;
    const Channel& channel = channels_[at->channel];
    switch (at->word) {
    case Valve::Enabled: return channel.enabled;
    case Valve::State: return channel.isOn();
    case Valve::Mode: return channel.mode;
    case Valve::PulseLength: return channel.pulseLeft();
    default: return channel.pulseCount;
    }
}

bool Cqdio5817301::WriteData(u32 index, u16 value)
{
    // Covers the channel words only, so the digital inputs cannot be written.
    const auto at = channelWordAt(index);
    if (!at)
        return false;
    Channel& channel = channels_[at->channel];
    switch (at->word) {
    case Valve::Enabled: channel.enabled = value; break;
    case Valve::Mode: channel.mode = value; break;
    case Valve::PulseCount: channel.pulseCount = value; break;
    case Valve::State:
        // Either value ends a running pulse, so that writing 0 really switches the channel off.
        channel.heldOn = value != 0;
        channel.pulseEndMs = 0;
        break;
    case Valve::PulseLength:
        // A pulse replaces the held state, so the channel is off when it ends. A new length counts
        // from now and is not added to what is left; 0 switches off at once and is not counted as
        // a pulse.
        channel.heldOn = false;
        channel.pulseEndMs = uptimeMs() + value;
        if (value != 0)
            ++channel.pulseCount;
    }
    return true;
}

bool Cqdio5817301::IsPulsing() const
{
    // The time left serves as the test: anything but 0 counts as pulsing. A channel that is merely
    // held on does not.
    return std::ranges::any_of(channels_, &Channel::pulseLeft);
}

void Cqdio5817301::Show(std::string& lines) const
{
    lines += fmt::format("{}_position = {}\n", Key(), outputs[0]);
    for (u32 number = 0; const Channel& channel : channels_)
        lines += fmt::format("{0}_channel_{1} = {2}\n{0}_channel_{1}_pulses = {3}\n", Key(), number++,
                             channel.isOn() ? "on" : "off", channel.pulseCount);
}

} // namespace qd
