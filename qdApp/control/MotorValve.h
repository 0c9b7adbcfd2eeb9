#pragma once

#include "io/IoRegisters.h"

namespace qd {

/// A motor valve on a valve-control module, moved by timed pulses. Every function calls the I/O app, so the caller
/// holds no lock. Without the module, inputs are off, pulses are over at once and nothing else happens.
struct MotorValve {
    enum class Side { Raise, Lower };

    static constexpr Side opposite(Side side) { return side == Side::Raise ? Side::Lower : Side::Raise; }

    ValveModuleRegisters module;

    /// Makes pulse outputs of the motor's four channels.
    void configure() const;

    bool input(ValveModuleRegisters::Input which) const;
    /// The switch at which travel to that side ends: raising opens.
    bool atLimit(Side side) const;

    /// Starts a pulse, or gives the running one a new length.
    void pulse(Side side, u16 milliseconds) const;
    void switchOff(Side side) const;
    /// Takes the pulse's length away, then switches off.
    void stop(Side side) const;

    u16 millisecondsLeft(Side side) const;
    u16 pulseCount(Side side) const;
};

} // namespace qd
