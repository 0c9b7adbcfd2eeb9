#pragma once

#include "control/valve/ValveRegisters.h"

/// \file
/// How another app takes over a valve control app: it puts a command into the valve's mode word, and claims the valve
/// in its feature word.

namespace qd {

enum class ValveCommand : u16 {
    // Codes of the mode word.
    None = 0,
    ControlDp = 4,
    ControlFlowRate = 5,
    ControlSp = 6,
    ControlNominations = 7,
    Hold = 16,
    StepOpen = 20,
    StepClose = 21,
    RampOpen = 22,
    RampClose = 23,
    // These leave the mode word alone.
    TakeControl = 98,
    ReleaseControl = 99,
};

struct ValveWords {
    // Of the mode word.
    static constexpr u16 commandBits = 0x001F;
    static constexpr u16 upstream = 0x1000; ///< the valve lies upstream of the meter
    static constexpr u16 latched = 0x8000;  ///< the valve app has taken the command over
    // Of the feature word.
    static constexpr u16 enabled = 0x0001;
    static constexpr u16 controlMethod = 0x0600; ///< both bits are set while another app commands

    u16 mode;
    u16 features;

    /// Other apps may open by DP, flow rate, SP or ramp, and close by ramp. Any other code changes nothing.
    ValveWords commanded(ValveCommand command) const;
};

/// Where the two words are. Reading and sending call the valve app, so the caller holds no lock.
struct ValveWordRegisters {
    RegAddr mode;
    RegAddr features;

    static constexpr ValveWordRegisters ofApp(u32 slot)
    {
        return {ValveRegister::mode.in(slot), ValveRegister::features.in(slot)};
    }

    ValveWords read() const;
    /// Reads both words, writes back those that the command changes, and returns the words with the command.
    ValveWords send(ValveCommand command) const;
};

} // namespace qd
