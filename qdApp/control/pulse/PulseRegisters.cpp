/*
 * Builds the table of registers through which the settings, commands and results of a CpulseApp
 * are read and written: six arrays, numbered 0 to 5, each with values of one type. Most rows point
 * straight at a field of config_ or state_; the others compute their value or run a method of the
 * app. Settings end in saves(), the two hold values call MarkStateDirty instead, and the counts,
 * volumes and times are read-only. Registers() joins the arrays into one map that all instances
 * share.
 */
#include "control/pulse/PulseApp.h"
#include "framework/DescribedRegisters.h"
#include "framework/RegisterTable.h"

#include <cmath>

namespace qd {

using namespace pulse;

namespace {

using App = CpulseApp;

/// Reads 0, and runs on a write of any value, which is logged as a change from 0 to 1.
RegisterRow command(u32 index, std::string name, void (App::*action)())
{
    // No field stands behind such a row. Whatever is written, 0 or 200, is turned into 1, so the
    // new value always differs from the 0 that reads give.
    return reg(index, std::move(name))
        .readsBytes([](App&, Bytes to) { return store(to, u8{0}); })
        .adjusts([](App&, u8) { return u8{1}; })
        .runs(action);
}

} // namespace

const RegisterMap& CpulseApp::Registers() const
{
    std::vector<RegisterArray> arrays = OtherArrays();
    // Array 0 goes in behind arrays 1 to 5, so describedInOrder gets the arrays in another order
    // than that of their numbers.
    arrays.push_back(ByteArray());
    // Initialised once, by the first call, and then shared by every app of this class. Rows must
    // therefore not capture an app: they name members, or get the app as a parameter.
    static const RegisterMap map(describedInOrder(std::move(arrays)));
    return map;
}

// clang-format off
RegisterArray CpulseApp::ByteArray()
{
    const auto config = place(&App::config_);
    const auto state = place(&App::state_);
    // Rows 1 and 6 ask the app at each read and have no field to write to.
    return registerArray<u8>(0, "Settings and commands", {
        reg(0, "PulseAccum Contract Hour", config[&Config::contractHour]).unit("h").described().within(0, 23).saves(),
        reg(1, "Instance").reads([](App& app) { return app.Instance(); }),
        command(2, "PulseAccum Reset Long Term Accum", &App::ResetLongTerm).described(),
        command(3, "PulseAccum Reset Long Term Day and Window", &App::ResetAll).described(),
        reg(4, "PulseAccum Hold Accum but Read PI", state[&State::holdValue]).described().then(&App::MarkStateDirty),
        reg(5, "PulseAccum Hold Polarity", state[&State::holdPolarity]).described().then(&App::MarkStateDirty),
        reg(6, "PulseAccum Actual Hold Status").described().reads([](App& app) { return u8{app.held_}; }),
        reg(7, "PulseAccum K factor type (Pulses/Volume or Volume/Pulses", config[&Config::kFactorType]).described().saves(),
    });
}

std::vector<RegisterArray> CpulseApp::OtherArrays()
{
    const auto config = place(&App::config_);
    const auto state = place(&App::state_);
    // Refuses NaN and the infinities: a NaN K factor would turn every product and sum that it
    // enters into NaN.
    const auto finite = [](App&, float value) { return std::isfinite(value); };
    // PulseRegisters.h repeats some of these positions as constants, such as {3, 3} for the
    // long-term total and {3, 8} for the rate. Renumber a row and its constant together, since the
    // compiler does not compare them.
    return {
        registerArray<u16>(1, "Window", {
            reg(0, "PulseAccum Pulse Window in Seconds", config[&Config::windowSeconds]).unit("s").described().saves(),
        }),
        registerArray<u32>(2, "Counts", {
            reg(0, "Seconds up to the last reset", state[&State::secondsUpToReset]).unit("s").readOnly(),
            reg(1, "Seconds of the previous contract day", state[&State::previousDaySeconds]).unit("s").readOnly(),
            reg(2, "Pulses of the last second", state[&State::pulsesThisSecond]).readOnly(),
            reg(3, "Seconds since the last reset", state[&State::secondsSinceReset]).unit("s").readOnly(),
            reg(4, "Seconds since the contract hour", state[&State::secondsSinceContractHour]).unit("s").readOnly(),
        }),
        registerArray<float>(3, "Volumes", {
            reg(0, "PulseAccum Kfactor Volume/Pulse", config[&Config::kFactor]).described().accepts(finite).saves(),
            reg(1, "Long-term total at the last reset", state[&State::longTermAtReset]).unit("volume").readOnly(),
            reg(2, "Volume of the previous contract day", state[&State::previousDayVolume]).unit("volume").readOnly(),
            reg(3, "Long-term total", state[&State::longTerm]).unit("volume").readOnly(),
            reg(4, "Volume today", state[&State::today]).unit("volume").readOnly(),
            reg(5, "Volume of the last second", state[&State::volumeThisSecond]).unit("volume").readOnly(),
            reg(6, "Volume of the current window", state[&State::window]).unit("volume").readOnly(),
            reg(7, "Volume of the last window", state[&State::lastWindow]).unit("volume").readOnly(),
            reg(8, "Rate of the last window", state[&State::ratePerHour]).unit("volume/h").readOnly(),
            reg(9, "Daily rate of the last window", state[&State::ratePerDay]).unit("volume/d").readOnly(),
        }),
        registerArray<RegAddr>(4, "Inputs", {
            reg(0, "PulseAccum Pulse Input register PI", config[&Config::pulseInput]).described().saves(),
            reg(1, "PulseAccum Hold Input register DI", config[&Config::holdInput]).described().saves(),
        }),
        registerArray<u32>(5, "Times", {
            reg(0, "Last reset", state[&State::lastResetAt]).unit("s since 1970").readOnly(),
            reg(1, "Start of the current window", state[&State::windowStartedAt]).unit("s since 1970").readOnly(),
            reg(2, "Last contract hour", state[&State::lastContractHourAt]).unit("s since 1970").readOnly(),
        }),
    };
}
// clang-format on

} // namespace qd
