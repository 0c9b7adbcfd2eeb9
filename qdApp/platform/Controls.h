#pragma once

#include "platform/Bytes.h"

#include <array>

/// \file
/// What the board's control registers and drivers report. It all comes from board/inputs.ini, and without an entry
/// there the board is healthy. Any thread.

namespace qd {

/// False when the control registers cannot be reached: the two inputs below and the reset reason then mean nothing.
bool controlRegistersPresent();
bool securitySwitchIsOn();
bool externalPowerIsPresent();

/// The seven status words of the tick driver.
struct TickStatus {
    static constexpr size_t ticksWord = 0;     ///< since the board was switched on
    static constexpr size_t clockChipWord = 5; ///< 0 while the clock chip does not answer

    std::array<u32, 7> words{};
};

TickStatus tickStatus();

/// The board's two serial controllers.
enum class Uart : char { A = 'A', B = 'B' };

/// Disables the controller's interrupts when it announces received data that it does not have, which would keep its
/// driver spinning. True when it had to.
bool silenceHungUart(Uart uart);

} // namespace qd
