/*
 * Turns named inputs into the states of the device's switches, supply and fault signals, and keeps
 * one interrupt flag per UART for the life of the board.
 */
#include "platform/Controls.h"

#include "platform/Board.h"
#include "platform/Clock.h"
#include "platform/Inputs.h"

namespace qd {
namespace {

struct UartInterrupts {
    std::atomic<bool> enabledOnA = true;
    std::atomic<bool> enabledOnB = true;
};

} // namespace

bool controlRegistersPresent()
{
    return !inputs().isOn("fault_control_registers", false);
}

bool securitySwitchIsOn()
{
    return inputs().isOn("security_switch", false);
}

bool externalPowerIsPresent()
{
    return inputs().isOn("external_power", true);
}

TickStatus tickStatus()
{
    TickStatus status;
    status.words[TickStatus::ticksWord] = static_cast<u32>(uptimeMs() / tickPeriod);
    // 1 while the fault input is off, 0 while it is on.
    status.words[TickStatus::clockChipWord] = !inputs().isOn("fault_clock_chip", false);
    return status;
}

bool silenceHungUart(Uart uart)
{
    auto& interrupts = board().part<UartInterrupts>();
    // True at most once per board, since nothing sets the flag again. While the fault input is
    // off, `&&` leaves the flag untouched.
    if (uart == Uart::A)
        return inputs().isOn("fault_uart_a", false) && interrupts.enabledOnA.exchange(false);
    return inputs().isOn("fault_uart_b", false) && interrupts.enabledOnB.exchange(false);
}

} // namespace qd
