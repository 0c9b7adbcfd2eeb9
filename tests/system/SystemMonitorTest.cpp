#include "platform/I2cBus.h"
#include "platform/Inputs.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "system/NonVolatileMemory.h"
#include "system/Restarts.h"
#include "system/SystemDevice.h"

namespace qd::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

struct SystemMonitor : SystemDevice {
    /// After a power failure, by the watchdog, others, and all.
    static std::array<u32, 4> restarts()
    {
        return {regU32({0, 9, 22}), regU32({0, 9, 23}), regU32({0, 9, 24}), regU32({0, 9, 25})};
    }
    void setInput(std::string_view key, std::string_view value)
    {
        inputs().set(key, value);
        // The monitor looks at the inputs in its passes, so a change has no effect until time
        // moves.
        device.step();
    }
    static std::vector<u8> memoryAt(u16 address, size_t size)
    {
        std::vector<u8> bytes(size);
        // The chip takes the address first, high byte before low byte, and then delivers the
        // bytes.
        i2cBus().transfer(OnBoardI2c::nonVolatileMemory, std::array{u8(address >> 8), u8(address)}, bytes);
        return bytes;
    }
    static void damageMemoryAt(u16 address)
    {
        // A third byte after the address is stored there, so one '9' replaces a byte of a field.
        i2cBus().transfer(OnBoardI2c::nonVolatileMemory, std::array{u8(address >> 8), u8(address), u8('9')});
    }
};

TEST_F(SystemMonitor, AnOperatorShutsDownOrResets)
{
    // The command has to match as a whole: this text must not act like "warm", or there would be
    // an additional reboot.
    writeText({0, 0, 0}, "WARMER");
    EXPECT_EQ(writeRegU8({0, 7, 5}, 1), 1u);
    const LocalSeconds resetAt = nowSeconds();
    ASSERT_TRUE(device.stepUntil([&] { return device.reboots() == 1; }, 3));
    EXPECT_THAT(restarts(), ElementsAre(0, 0, 1, 1));
    EXPECT_NEAR(regU32({0, 9, 28}), resetAt + 1, 1);

    writeRegU8({0, 7, 4}, 1);
    // After the shutdown, 200 seconds are more than the watchdog's 90, so this also shows that the
    // stopped device is not restarted.
    device.step(200);
    EXPECT_FALSE(device.isRunning());
    EXPECT_EQ(device.reboots(), 1u);
    EXPECT_EQ(linesOf("Operator Reseting System") + linesOf("Operator Shutting Down System"), 2);
}

TEST_F(SystemMonitor, RestartsAreCountedByTheirReason)
{
    device.cutPower();
    device.boot();
    EXPECT_THAT(systemLog(), Contains("Reset Reason: Power Fail Warm Start."));
    EXPECT_EQ(regU8({0, 7, 24}), 1);

    // With both bits set the message names both reasons, but the start counts as a watchdog
    // restart and not as a second power failure.
    power().forceNextResetReason(ResetReason::powerFail | ResetReason::watchdog);
    device.restart();
    EXPECT_THAT(systemLog(), Contains("Reset Reason: Watchdog Timeout and Power Fail."));
    EXPECT_THAT(restarts(), ElementsAre(1, 1, 0, 2));

    // Clearing the counters also records the time at which it was done.
    writeRegU32({0, 9, 20}, 0);
    EXPECT_EQ(regU32({0, 9, 21}), nowSeconds());
    writeText({0, 0, 0}, "warm");
    device.step();
    EXPECT_THAT(restarts(), ElementsAre(0, 0, 1, 1));
}

// The board may wake from a sleep with the bits of a watchdog timeout: that start is the wake-up, and no watchdog
// restart. The sleep is over after it.
TEST(SystemRestarts, AWakeUpIsNoWatchdogRestart)
{
    constexpr u32 watchdogBits = ResetReason::powerFail | ResetReason::watchdog;
    SystemState state{};
    state.asleep = 1;
    EXPECT_EQ(describeRestart(state, watchdogBits), "Wakeup from Sleep");
    countRestart(state, watchdogBits, false);
    EXPECT_EQ(state.watchdogRestarts, 0u);
    countRestart(state, watchdogBits, false);
    EXPECT_EQ(state.watchdogRestarts, 1u);
}

TEST_F(SystemMonitor, AnAppThatKeepsItsLockMakesTheWatchdogRestartTheDevice)
{
    const u8 slot = device.addApp(AppType::OrificeRun);
    // Healthy apps must keep the watchdog content for longer than its limit, before the lock is
    // taken for good.
    device.step(200);
    writeRegU32({slot, 2, 0}, 1);
    settle();
    // The limit is 90 seconds: after 89 there are warnings in the log but no restart, and one more
    // second brings it.
    device.step(89);
    EXPECT_EQ(device.reboots(), 0u);
    EXPECT_GE(linesOf("Watchdog: Application 4 Access Failure!"), 8);

    device.step();
    EXPECT_EQ(device.reboots(), 1u);
    EXPECT_THAT(systemLog(), Contains("Reset Reason: Watchdog Timeout."));
    EXPECT_THAT(restarts(), ElementsAre(0, 1, 0, 1));

    // With the watchdog switched off, the same lock-up has no consequence.
    writeRegU8({0, 7, 9}, 0);
    writeRegU32({slot, 2, 0}, 1);
    device.step(200);
    EXPECT_EQ(device.reboots(), 1u);
}

TEST_F(SystemMonitor, FullLoadIsReportedOnceForASpell)
{
    writeRegU8({0, 7, 31}, 5);
    // A load just below 100 must not start the spell, however long it lasts.
    inputs().set("processor_load", 99.9);
    device.step(100);
    EXPECT_NEAR(regFloat({0, 10, 0}), 99.9, 0.01);
    inputs().set("processor_load", 100);
    device.step(60);
    EXPECT_EQ(linesOf("CPU at 100%"), 0);
    // Sixty seconds at 100 are not yet more than 60, so the report comes with the 61st.
    device.step();
    EXPECT_EQ(linesOf("CPU at 100% for more than 60 seconds!"), 1);
    device.step(100);
    EXPECT_EQ(linesOf("Thread: "), 1);
    // About 261 loaded seconds, 100 at 99.9 and 161 at 100, are spread over 268. The other 7 are
    // the six of the boot and the fixture's first step. The 99.9 lowers the mean by less than
    // 0.04, which the tolerance covers.
    EXPECT_NEAR(regFloat({0, 10, 1}), 100.0 * 261 / 268, 0.1);
}

TEST_F(SystemMonitor, ChangesAtTheTerminalsAreReported)
{
    EXPECT_EQ(linesOf("Security Switch OFF"), 1);
    device.addApp(AppType::OrificeRun);
    device.addApp(AppType::Display);
    setInput("security_switch", "on");
    setInput("fault_clock_chip", "yes");
    setInput("fault_clock_chip", "no");
    setInput("external_power", "off");
    const std::vector<std::string> log = systemLog();
    // The log is read newest first, so the three changes appear in reverse. The state OFF, logged
    // at the start, is older than these.
    EXPECT_THAT(std::vector(log.begin(), log.begin() + 3),
                ElementsAre("RTC Recovered", "RTC Failure", "Security Switch ON"));
    EXPECT_THAT(neighbours.notices, ElementsAre(SystemNotice{681, 0, 1}));
    EXPECT_EQ(regU8({0, 7, 10}), 0);

    writeRegister({0, 13, 0}, bytesOf(RegAddr{7, 4, 1}));
    writeRegU8({0, 7, 21}, 1);
    EXPECT_EQ(regU8({0, 7, 20}), 1);
    setInput("ethernet_link", "down");
    EXPECT_EQ(regU8({0, 7, 20}) + regU8({0, 7, 12}), 0);
    EXPECT_THAT(neighbours.calls, ElementsAre("write 0.4"));

    device.restart();
    EXPECT_EQ(regU8({0, 7, 12}), 0);
    EXPECT_EQ(registry().number(RegistryKey::ethernet, "Enable"), 1u);
}

TEST(SystemLinks, ALinkThatDropsCancelsTheCalibrationsOnce)
{
    // The counter is declared before the device, whose threads call back into it until the device
    // is gone.
    std::atomic<int> cancelled = 0;
    TestDevice device{addSystemApps, [&](AppCatalog& catalog) {
                          connectSystemApp(catalog, {.cancelCalibrations = [&] { ++cancelled; }});
                      }};
    device.step();
    inputs().set("ethernet_link", "down");
    // The second pass with the link still down must not cancel again, and neither must its return.
    device.step(2);
    inputs().set("ethernet_link", "up");
    device.step();
    EXPECT_EQ(cancelled, 1);
}

TEST_F(SystemMonitor, ABrokenBoardStillRuns)
{
    for (const char* key : {"fault_control_registers", "fault_i2c_bus", "fault_watchdog", "security_switch"})
        inputs().set(key, "on");
    device.cutPower();
    device.boot();
    // The 100 seconds exceed the watchdog's limit, so a failing watchdog must not lead to a reboot
    // either.
    device.step(100);
    EXPECT_EQ(regU8({0, 7, 9}) + regU8({0, 7, 3}), 0);
    EXPECT_EQ(linesOf("Reset Reason"), 0);
    EXPECT_EQ(regString({0, 0, 31}), "");
    EXPECT_EQ(device.reboots(), 0u);
}

TEST_F(SystemMonitor, ALowBatteryLeadsToSleepAndAWakeUp)
{
    for (const AppType type : {AppType::Display, AppType::Io, AppType::Shutdown})
        device.addApp(type);
    // With this register at 1, the 600 below is a time of day and not a duration. The device falls
    // asleep after 00:04 and wakes at 00:10:00, instead of 600 seconds after falling asleep.
    writeRegU8({0, 7, 14}, 1);
    writeRegU32({0, 9, 11}, 600);
    neighbours.battery.value = 10.8f;
    device.step(129);
    // One second at 11.0 starts the delay anew. The battery is low for 259 seconds in all, yet no
    // sleep has begun.
    neighbours.battery.value = 11.0f;
    device.step();
    neighbours.battery.value = 10.8f;
    device.step(130);
    EXPECT_EQ(regU8({0, 7, 1}), 10);
    EXPECT_EQ(linesOf("Enter Sleep Mode"), 0);

    device.step(7);
    EXPECT_TRUE(power().isSuspended());
    // The apps are told in the reverse of the order in which they were added here.
    EXPECT_THAT(neighbours.calls, ElementsAre("sleep Shutdown", "sleep I/O Interface", "sleep Display"));
    // The supply recovers while the device is suspended, so it does not head for sleep again after
    // waking.
    neighbours.battery.value = 12.5f;
    ASSERT_TRUE(device.stepUntil([&] { return device.reboots() == 1; }, 600));
    EXPECT_EQ(regU32({0, 9, 5}), timeOf("03/27/15 00:10:00"));
    EXPECT_THAT(systemLog(), Contains("Wakeup from Sleep"));
    // The wake-up must not appear among the watchdog restarts.
    EXPECT_EQ(regU32({0, 9, 23}), 0u);
}

TEST(SystemSupply, TheChargerAlarmHasHysteresis)
{
    SystemConfig config;
    SupplyWatch watch;
    // One `SupplyWatch` goes through all steps, so their order matters. At 12.0 the alarm is off
    // in the first step but still on in the third, after 11.7 has raised it. It ends at 12.2, with
    // an invalid reading or when suppressed.
    const struct {
        SupplyReading charger;
        u8 suppressed, alarm;
    } steps[] = {{{12.0f}, 0, 0}, {{11.7f}, 0, 1}, {{12.0f}, 0, 1},        {{0}, 0, 1},
                 {{12.2f}, 0, 0}, {{11.7f}, 0, 1}, {{11.7f, false}, 0, 0}, {{11.7f}, 1, 0}};
    for (const auto& step : steps) {
        config.chargerAlarmSuppressed = step.suppressed;
        watch.Check({12.2f}, step.charger, config);
        EXPECT_EQ(watch.chargerAlarm, step.alarm) << "step " << &step - steps;
    }
}

TEST(SystemSupply, SleepWaitsForALongDelayAndWakesOnTime)
{
    SystemConfig config;
    config.lowBatteryDelay = 300;
    SupplyWatch watch;
    int checks = 1;
    while (checks < 1000 && !watch.Check({10.9f}, {}, config))
        ++checks;
    // The delay of 300 is followed by a further stretch: the check that asks for sleep is number
    // 311.
    EXPECT_EQ(checks, 311);
    // An invalid reading does not lead to sleep, however low its value.
    EXPECT_FALSE(watch.Check({5, false}, {}, config));
    watch.sleepDisabled = 1;
    EXPECT_FALSE(watch.Check({5}, {}, config));

    const LocalSeconds midnight = 20000 * secondsPerDay;
    // Without a time of day, the 7200 seconds count from the moment of falling asleep.
    EXPECT_EQ(wakeUpAlarm(midnight + 5, config), midnight + 7205);
    config.wakeAtTimeOfDay = 1;
    EXPECT_EQ(wakeUpAlarm(midnight + 3600, config), midnight + 7200);
    // At exactly the set time the alarm goes to the next day, since an alarm for the present
    // moment would leave no sleep.
    EXPECT_EQ(wakeUpAlarm(midnight + 7200, config), midnight + secondsPerDay + 7200);
}

TEST_F(SystemMonitor, TheBatteryAgesAcrossRestartsAndAlarmsOnce)
{
    device.addApp(AppType::OrificeRun);
    // 548 days are 47347200 seconds, just above the limit of 47335427 that the first notice
    // carries. The second notice comes when the age reaches the limit written below.
    const u32 age = 548 * secondsPerDay;
    writeRegU32({0, 25, 2}, nowSeconds() - age);
    writeRegU32({0, 25, 0}, age + 3600);
    device.step(3600);
    EXPECT_THAT(neighbours.notices,
                ElementsAre(SystemNotice{685, 47335427, age + 1}, SystemNotice{685, age + 3600, age + 3600}));

    // The area holds two copies of 36 bytes each, with the age at offset 16 of a copy.
    const std::vector<u8> area = memoryAt(0x0170, 72);
    EXPECT_EQ(load<u16>(area, 36), 20);
    EXPECT_EQ(load<u32>(area, 36 + 4 + 12), age + 3600);
    // This damages the age in the first copy, so the restarted monitor has to go on from the
    // second. Its 3600 seconds plus the 5 stepped give 3605.
    damageMemoryAt(0x0170 + 4 + 12);
    device.restart();
    device.step(5);
    EXPECT_EQ(regU32({0, 25, 7}), age + 3605);

    neighbours.notices.clear();
    // An installation time in the future must not turn into a huge unsigned age and raise the
    // alarm.
    writeRegU32({0, 25, 2}, nowSeconds() + 1000);
    device.step(5);
    EXPECT_THAT(neighbours.notices, IsEmpty());
}

TEST_F(SystemMonitor, AWriteBeforeTheMonitorStartsKeepsTheRestOfTheAccount)
{
    writeRegU32({0, 25, 3}, 1234);
    // The delay holds the monitor back for 30 seconds after the restart. The next write therefore
    // comes before the monitor's first pass, and the 40 seconds reach beyond it.
    writeRegString({0, 11, 1}, "wait=0.0,delay=30");
    device.restart();
    writeRegU32({0, 25, 4}, 1000);
    device.step(40);
    EXPECT_EQ(regU32({0, 25, 3}), 1234u);
    EXPECT_EQ(regU32({0, 25, 4}), 1000u);
}

TEST_F(SystemMonitor, TheLithiumCellPaysForTheTimeWithoutSupply)
{
    device.addApp(AppType::OrificeRun);
    EXPECT_EQ(regFloat({0, 26, 0}), 0.48075f);
    writeRegU32({0, 25, 4}, 100);
    device.restart();
    writeRegU32({0, 9, 0}, timeOf("03/07/24 13:05:08"));
    device.step();
    EXPECT_EQ(textIn(memoryAt(0, 64)), "03/07/24 13:05:09,AC   03/07/24 13:05:09,AC");

    device.cutPower();
    // Byte 7 is the last digit of the year in the first copy, which now reads 29 and no longer
    // fits its check. The time must come from the second copy.
    damageMemoryAt(7);
    // The clock moves on by ten days while the device is off, and the cell is charged for them at
    // the next start.
    setLocalTimeSeconds(timeOf("03/17/24 13:05:09"));
    device.boot();
    device.step();
    EXPECT_EQ(regU32({0, 25, 6}), 115u); // 240 h at 0.48075
    EXPECT_THAT(neighbours.notices, Contains(SystemNotice{684, 100, 115}));

    // A new date for the cell starts its account again from 0.
    writeRegU32({0, 25, 5}, nowSeconds());
    EXPECT_EQ(regU32({0, 25, 6}), 0u);
}

// Each check is the two's complement of the 8-bit sum of the 17 characters before it, worked out apart from the
// program.
TEST_F(SystemMonitor, TheLastAliveBlockHoldsEachFieldInTwoDigits)
{
    NonVolatileMemory memory;
    ASSERT_TRUE(memory.Attach());
    // For the first time, twelve digits add up to 578, two slashes to 94, two colons to 116 and
    // the blank to 32. The sum 820 is 0x334, and the two's complement of 0x34 is CC.
    for (const std::string_view copy : {"01/01/00 00:00:00,CC", "12/31/99 23:59:59,94", "10/09/69 08:07:06,A0"}) {
        const std::string_view time = copy.substr(0, 17);
        ASSERT_TRUE(memory.WriteLastAliveTime(timeOf(time)));
        const std::vector<u8> bytes = memoryAt(0, 64);
        const std::string_view block = textIn(bytes);
        EXPECT_EQ(block.substr(0, 20), copy);
        EXPECT_EQ(block.substr(20, 3), "   ");
        EXPECT_EQ(block.substr(23, 20), copy);
        EXPECT_EQ(memory.ReadLastAliveTime(), timeOf(time)) << time;
    }
}

} // namespace
} // namespace qd::test
