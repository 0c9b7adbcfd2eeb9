#include "framework/Runtime.h"

#include "framework/AppRegistry.h"
#include "framework/AppTable.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "platform/TickDevice.h"
#include "qdCommon/Logs.h"
#include "qdCommon/NamedThreads.h"
#include "qdCommon/Text.h"

#include <fmt/core.h>

namespace qd {
namespace {

bool isEnding()
{
    return runtimeFlags().exit || thisThread::stopRequested();
}

bool waitTickAfter(bool alsoInSleepMode, Milliseconds after)
{
    constexpr int attempts = 3;
    TickDevice& device = tickDevice();
    if (runtimeFlags().tickSleepMode && !alsoInSleepMode) {
        device.waitForClose();
        return false;
    }
    for (int attempt = 0; attempt < attempts && device.isOpen() && !isEnding(); ++attempt) {
        const u32 start = tickCount();
        const TickDevice::Wait result = device.wait(after);
        if (result == TickDevice::Wait::Tick)
            return !isEnding();
        if (result == TickDevice::Wait::TimedOut)
            writeSystemLog(fmt::format("TOS Interrupt Timeout: {} ({})", currentThreadName(), tickCount() - start));
    }
    if (isEnding())
        return false;
    if (!device.isOpen())
        writeSystemLog("Invalid TOS Handle!");
    writeSystemLog("TOS Failure, Forcing System Reset!");
    power().reboot();
    return false;
}

bool waitTicks(u32 ticks)
{
    for (; ticks > 0; --ticks)
        if (!waitTick())
            return false;
    return true;
}

// Start-up ends on a tick. Waiting on the event, not for ticks, makes the gate's delay the same in every run.
bool waitForStartup()
{
    return appRegistry().startupCompleted.wait() && !isEnding();
}

/// The slot that the option "wait" names, as "type.instance" or by its number; 0 for none.
u32 awaitedSlot(std::string_view options)
{
    const std::string value = getOptionValue("wait", options);
    std::string_view rest = value;
    const auto first = static_cast<u32>(takeInteger(rest).value_or(0));
    if (!rest.starts_with('.'))
        return first;
    const u32 slot = findAppOfType(static_cast<AppType>(first), parseUnsigned(rest.substr(1)));
    return slot == getAppCount() ? 0 : slot;
}

} // namespace

RuntimeFlags& runtimeFlags()
{
    return appRegistry().flags;
}

bool waitTick(bool alsoInSleepMode)
{
    return waitTickAfter(alsoInSleepMode, 0);
}

bool waitTickThen(Milliseconds after)
{
    return waitTickAfter(false, after);
}

void enterTickSleepMode()
{
    runtimeFlags().tickSleepMode = true;
}

bool waitAppStartGate(std::string_view options)
{
    constexpr u32 defaultDelay = 3;
    constexpr u32 longestWaitForGate = 3;
    if (!waitForStartup())
        return false;
    // The threads that open the gate at this instant look first, whichever the host runs first, so that the wait is
    // the same in every run of the same start.
    const auto gateOpen = [] {
        settle();
        return runtimeFlags().startGateOpen.load();
    };
    if (const u32 slot = awaitedSlot(options); slot != 0 && getApp(slot))
        for (u32 tick = 0; tick < longestWaitForGate && !gateOpen(); ++tick)
            if (!waitTick())
                return false;
    const std::string delay = getOptionValue("delay", options);
    return waitStartGate(delay.empty() ? defaultDelay : parseUnsigned(delay));
}

bool waitStartGate(u32 ticks)
{
    if (!waitForStartup() || !waitTicks(ticks))
        return false;
    runtimeFlags().startGateOpen = true;
    return true;
}

bool setRegistryFlag(std::string_view name, u32 value)
{
    const bool set = registry().setNumber(RegistryKey::program, name, value);
    if (value != 0 && equalsIgnoreCase(name, RegistryFlag::shutdown))
        appRegistry().attention.set();
    return set;
}

u32 getRegistryFlag(std::string_view name)
{
    constexpr u32 lastCountdownStep = 99;
    const u32 value = registry().number(RegistryKey::program, name).value_or(0);
    if (value == 0 || !equalsIgnoreCase(name, RegistryFlag::shutdown))
        return value;
    const bool due = value < lastCountdownStep;
    setRegistryFlag(name, due ? 1 : value - 1);
    return due;
}

} // namespace qd
