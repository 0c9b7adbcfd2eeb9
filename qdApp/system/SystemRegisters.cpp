#include "system/SystemRegisters.h"
#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "framework/TextRegisters.h"
#include "platform/Processor.h"
#include "platform/Registry.h"
#include "qdCommon/Logs.h"
#include "qdCommon/NamedThreads.h"
#include "system/SystemApp.h"

#include <algorithm>

namespace qd {
namespace {

/// The main loop counts the flag down once before it acts, which leaves a tick for the reply to the host.
constexpr u32 shutDownAfterATick = 99;
constexpr u32 shortestSleep = 3 * secondsPerHour;
constexpr u8 layoutChanged = 2;
constexpr u8 coldUpdateBusy = 3;
constexpr u32 indexCount = 0x10000;

RegisterRow constant(RegisterRow row, u32 value = 0)
{
    return row.reads([value](CsysApp&) { return value; });
}

void doNothing(CsysApp&) {}

RegisterRow registryNumber(u32 index, std::string name, std::string_view key, std::string_view valueName)
{
    return reg(index, std::move(name))
        .reads([=](CsysApp&) { return registry().number(key, valueName).value_or(0); })
        .writes([=](CsysApp&, u32 value) { return registry().setNumber(key, valueName, value); });
}

bool anyAppIsCalibrating(CsysApp& system)
{
    const AppUnlock unlock(system);
    for (u32 slot = 0; slot < getAppCount(); ++slot) {
        if (const AppRef app = getApp(slot); app && app->IsCalibrating())
            return true;
    }
    return false;
}

/// One figure of each thread, the newest first. `beyondList` is what the indexes past the last thread read.
template <class T, class F>
RegisterArray threadColumn(u32 array, RegisterRow row, F figure, std::optional<T> beyondList = std::nullopt)
{
    return registerColumn<T>(array, row.reads([=](CsysApp&, u32 position) {
        const std::optional<NamedThread> thread = queryThreadInfo(position);
        return thread ? std::optional(static_cast<T>(std::invoke(figure, *thread))) : beyondList;
    }));
}

/// Host software reads the whole field.
std::optional<std::string> threadName(CsysApp&, u32 position)
{
    const std::optional<NamedThread> thread = queryThreadInfo(position);
    return thread ? std::optional(thread->name) : std::nullopt;
}

std::vector<RegisterArray> threadArrays()
{
    constexpr u64 timeUnitsPerMs = 10000;
    const auto busyMs = [](const NamedThread& thread) { return thread.totalTime() / timeUnitsPerMs; };
    return {
        threadColumn<u32>(14, anyReg("Identifier of thread n"), &NamedThread::threadId),
        registerColumn<RegText>(15, anyReg("Name of thread n").readsBytes(texts::gives(threadName, regValueSize))),
        threadColumn<float>(16, anyReg("Processor share of thread n").unit("%"), &NamedThread::cpuPercent, 0.0f),
        threadColumn<u32>(17, anyReg("Priority of thread n"), &NamedThread::priority),
        threadColumn<u32>(18, anyReg("Creation of thread n").unit("s since 1970"), &NamedThread::createdAt, 0),
        threadColumn<u32>(32, anyReg("Processor time of thread n").unit("ms"), busyMs, 0),
    };
}

} // namespace

const RegisterMap& CsysApp::Registers() const
{
    static const RegisterMap map = [] {
        std::vector<RegisterArray> arrays = {Texts(), ControlBytes(), Words(), LongWords(), LayoutCommands()};
        for (const auto& group : {AppTableArrays(), LogArrays(), OtherArrays(), threadArrays()})
            std::ranges::copy(group, std::back_inserter(arrays));
        return RegisterMap(std::move(arrays));
    }();
    return map;
}

void CsysApp::ShutDownByOperator()
{
    StopWatchdog();
    writeSystemLog("Operator Shutting Down System");
    setRegistryFlag(RegistryFlag::shutdown, shutDownAfterATick);
}

void CsysApp::ResetByOperator()
{
    StopWatchdog();
    writeSystemLog("Operator Reseting System");
    setRegistryFlag(RegistryFlag::boot, 0);
    setRegistryFlag(RegistryFlag::reset, 1);
    setRegistryFlag(RegistryFlag::shutdown, shutDownAfterATick);
}

void CsysApp::LimitWakeUpInterval()
{
    if (!config_.wakeAtTimeOfDay && config_.wakeUpTime < shortestSleep)
        config_.wakeUpTime = shortestSleep;
}

// clang-format off
RegisterArray CsysApp::ControlBytes()
{
    const auto config = place(&CsysApp::config_);
    const auto supply = place(&CsysApp::supply_);
    const auto asFlag = [](CsysApp&, u8 value) -> u8 { return value != 0; };
    const auto service = [&](u32 index, std::string name, u8 SystemConfig::*setting, void (CsysApp::*apply)(bool)) {
        return reg(index, std::move(name), config[setting])
            .then([=](CsysApp& app) { (app.*apply)(app.config_.*setting != 0); });
    };

    return registerArray<u8>(7, "System bytes", {
        reg(SystemRegister::chargerAlarm.index, "Charger alarm", supply[&SupplyWatch::chargerAlarm]).readOnly(),
        reg(SystemRegister::lowBatteryCount.index, "Low-battery count; the device sleeps after 10", supply[&SupplyWatch::lowBatteryCount]).readOnly(),
        reg(3, "Security switch", place(&CsysApp::securitySwitch_)).readOnly(),
        reg(4, "Shut down").runs(&CsysApp::ShutDownByOperator).saves(false),
        reg(SystemRegister::reset.index, "Reset").runs(&CsysApp::ResetByOperator).saves(false),
        constant(reg(7, "Spare")).runs(doNothing),
        reg(SystemRegister::sleepDisable.index, "Sleep disabled until the next start", supply[&SupplyWatch::sleepDisabled]),
        reg(9, "Board registers present; write 1 to start the watchdog, 0 to stop it")
            .reads(&CsysApp::HasBoardRegisters)
            .writes([](CsysApp& app, bool on) { on ? app.StartWatchdog() : app.StopWatchdog(); }),
        reg(SystemRegister::externalPower.index, "External power present", place(&CsysApp::externalPower_)).readOnly(),
        reg(11, "Factory configuration in use").reads(&CsysApp::GetFactoryConfig).writes(&CsysApp::SetFactoryConfig),
        reg(12, "Ethernet powered").reads(&CsysApp::ReadEthernetPowerBit)
            .writes([](CsysApp& app, bool on) { return app.SetEthernetEnable(on, true); }),
        reg(13, "Slow mode").reads(&CsysApp::GetSlowMode).writes(&CsysApp::SetSlowMode),
        reg(14, "Wake after an interval (0) or at a time of day (1)", config[&SystemConfig::wakeAtTimeOfDay])
            .adjusts(asFlag).then(&CsysApp::LimitWakeUpInterval),
        reg(15, "Date order: 0 month first, 1 day first, 2 year first", config[&SystemConfig::dateOrder]),
        reg(16, "Date separator: 0 slash, 1 dot, 2 dash", config[&SystemConfig::dateSeparator]),
        reg(17, "Time separator: 0 colon, 1 dot", config[&SystemConfig::timeSeparator]),
        reg(18, "An app is calibrating").reads(anyAppIsCalibrating),
        reg(19, "Ethernet link up").reads(&CsysApp::IsEthernetLinkUp),
        reg(20, "Reference A is set").reads([](CsysApp& app) { return !isNullRegAddr(app.referenceA_); }),
        reg(21, "Switch Ethernet off when it has no link (1)", config[&SystemConfig::ethernetAutoOff]),
        reg(22, "Charger alarm suppressed", config[&SystemConfig::chargerAlarmSuppressed]),
        reg(SystemRegister::supplyFailed.index, "The supply had failed before this start", place(&CsysApp::clockChipFlag_)).readOnly(),
        reg(SystemRegister::layoutCommand.index, "Write 2 to refresh the operator layout").within(layoutChanged, layoutChanged)
            .runs([](CsysApp& app) { app.RequestLayoutRefreshUnlessBusy(FacilitySync::Skip); }).saves(false),
        reg(SystemRegister::deployStatus.index, "Last deployment: 0 error, 1 success", config[&SystemConfig::deployStatus]),
        service(27, "FTP service", &SystemConfig::ftpService, &CsysApp::SetFtpService),
        service(28, "Telnet service", &SystemConfig::telnetService, &CsysApp::SetTelnetService),
        service(29, "File service", &SystemConfig::fileService, &CsysApp::SetFileService),
        service(30, "Bluetooth service", &SystemConfig::bluetoothService, &CsysApp::SetBluetoothService),
        reg(31, "Processor monitor", config[&SystemConfig::processorMonitor])
            .adjusts(asFlag).then(&CsysApp::StartWatchdog),
        constant(reg(32, "Spare")).runs(doNothing),
        constant(regs(33, 2, "Unused")),
    }).saves();
}

RegisterArray CsysApp::Words()
{
    const auto config = place(&CsysApp::config_);
    const auto clockField = [](u32 index, std::string name, u8 DateRecord::*field) {
        return reg(index, std::move(name))
            .reads([field](CsysApp&) { return GetClockField(field); })
            .writes([field](CsysApp& app, u8 value) { app.SetClockField(field, value); });
    };

    return registerArray<u16>(8, "System words", {
        constant(reg(0, "Unused")),
        clockField(1, "Year, 0 to 99", &DateRecord::year),
        clockField(2, "Month", &DateRecord::month),
        clockField(3, "Day", &DateRecord::day),
        clockField(4, "Hour", &DateRecord::hour),
        clockField(5, "Minute", &DateRecord::minute),
        clockField(6, "Second", &DateRecord::second),
        constant(reg(7, "Unused")),
        reg(8, "Low-battery delay", config[&SystemConfig::lowBatteryDelay]).unit("s").saves(),
        reg(10, "Always 1799", config[&SystemConfig::constantWord]).readOnly(),
        constant(reg(11, "Always 1"), 1),
        reg(12, "System Event Log Size", config[&SystemConfig::eventLog][&EventLogState::capacity]).unit("records")
            .writes(&CsysApp::ResizeEventLog),
        reg(13, "Dump folders; write how many to keep")
            .reads(&CsysApp::GetDumpFileCount).writes(&CsysApp::DeleteDumpFiles),
    });
}

RegisterArray CsysApp::LongWords()
{
    constexpr auto date = "s since 1970";
    constexpr u32 firstUnused = 32;
    const auto config = place(&CsysApp::config_);
    const auto counter = [](u32 index, std::string name, u32 SystemState::*word) {
        return reg(index, std::move(name), place(&CsysApp::state_)[word]).readOnly();
    };
    const auto tickStatus = [](u32 firstWord) {
        return [firstWord](CsysApp& app, u32 word) { return app.GetCeStatistic(firstWord + word); };
    };
    const auto ofReferenceB = [](auto ask) {
        return [ask](CsysApp& app) {
            const RegAddr reference = app.referenceB_;
            const AppUnlock unlock(app);
            return static_cast<u32>(ask(reference.app, reference.array));
        };
    };

    return registerArray<u32>(9, "System long words", {
        reg(SystemRegister::dateAndTime.index, "Date and time").unit(date).reads([](CsysApp&) { return nowSeconds(); }).writes(&CsysApp::SetDateTime),
        reg(1, "Free program memory").unit("bytes")
            .reads(&CsysApp::GetMemoryStatus).writes(&CsysApp::AdjustMemoryDivision),
        reg(SystemRegister::freeDataStore.index, "Free data store").unit("bytes")
            .reads(&CsysApp::GetDataStoreFreeSpace).writes(&CsysApp::AdjustStoreDivision),
        reg(SystemRegister::freeFlash.index, "Free flash").unit("bytes").reads(&CsysApp::GetFlashFreeSpace),
        reg(4, "Free SD card").unit("bytes").reads(&CsysApp::GetSdCardFreeSpace),
        reg(5, "Program started").unit(date).reads([](CsysApp&) { return startupSeconds(); }),
        reg(6, "Time since the board started").unit("ms").reads([](CsysApp&) { return tickCount(); }),
        registryNumber(7, "DHCP enabled", RegistryKey::tcpIp, "EnableDHCP"),
        registryNumber(8, "Update the DNS name", RegistryKey::sockets, "UpdateDnsName"),
        reg(9, "Number of threads").reads([](CsysApp&) { return namedThreads().size(); }).runs(doNothing),
        constant(reg(10, "Clock after a cold start"), dateToSeconds(coldStartClock)).unit(date),
        reg(11, "Wake-up time of day, or interval of at least 10800", config[&SystemConfig::wakeUpTime]).unit("s")
            .then(&CsysApp::LimitWakeUpInterval).saves(),
        regs(12, 5, "Tick driver's status words 0 to 4").reads(tickStatus(0)),
        reg(SystemRegister::securityFileTime.index, "Time of the security file last loaded", config[&SystemConfig::securityFileTime]).unit(date).saves(),
        reg(18, "Data type of reference B").reads(ofReferenceB(getRegisterType)),
        reg(19, "Size of reference B").unit("bytes").reads(ofReferenceB(getRegisterSize)),
        constant(reg(20, "Clear the restart counters")).runs(&CsysApp::ResetState).then(&CsysApp::SaveState),
        counter(21, "Restart counters cleared", &SystemState::countersResetAt).unit(date),
        counter(22, "Restarts after a power failure", &SystemState::powerFailRestarts),
        counter(23, "Restarts by the watchdog", &SystemState::watchdogRestarts),
        counter(24, "Other restarts", &SystemState::otherRestarts),
        counter(25, "All restarts", &SystemState::totalRestarts),
        counter(26, "Last alive before the last power failure", &SystemState::lastPowerFailAt).unit(date),
        counter(27, "Last alive before the last watchdog restart", &SystemState::lastWatchdogAt).unit(date),
        counter(28, "Last alive before the last other restart", &SystemState::lastOtherAt).unit(date),
        reg(29, "Spare setting", config[&SystemConfig::spareSetting]).saves(),
        regs(30, 2, "Tick driver's status words 5 and 6").reads(tickStatus(5)),
        constant(regs(firstUnused, indexCount - firstUnused, "Unused")),
    });
}

std::vector<RegisterArray> CsysApp::OtherArrays()
{
    constexpr u32 statisticCount = std::tuple_size_v<decltype(KernelStatistics::words)>;
    const auto config = place(&CsysApp::config_);
    return {
        registerArray<float>(10, "System floats", {
            reg(0, "Processor load of the last second").unit("%").reads(&CsysApp::GetCpuLoad),
            reg(1, "Processor load since the start").unit("%").reads(&CsysApp::GetCpuUsagePercent),
            reg(2, "Battery limit of the native protocol", config[&SystemConfig::protocolBatteryLimit]).unit("V"),
            reg(3, "Battery voltage at which the device sleeps", config[&SystemConfig::sleepThreshold]).unit("V"),
        }).saves(),
        registerArray<RegAddr>(13, "References", {
            reg(SystemRegister::inputUnderCalibration.index, "Reference A: the input that is being calibrated", place(&CsysApp::referenceA_)),
            reg(1, "Reference B: shown by 0.25, 9.18 and 9.19", place(&CsysApp::referenceB_)),
        }),
        registerColumn<u8>(21, anyReg("Save all settings to cold storage: write 1, or 2 to empty it first; 3 while busy")
            .reads([](CsysApp& app) { return app.coldUpdateRunning_ ? coldUpdateBusy : 0; })
            .accepts([](CsysApp&, u8 mode) { return mode != 0 && mode != coldUpdateBusy; })
            .writes(&CsysApp::RequestColdUpdate)),
        registerArray<u32>(31, "Kernel statistics", {
            regs(0, statisticCount, "Kernel counters; a write clears all")
                .reads(&CsysApp::GetKernelStatistic).runs(&CsysApp::ClearKernelStatistics),
            regs(statisticCount, indexCount - statisticCount, "Clear the kernel counters")
                .runs(&CsysApp::ClearKernelStatistics),
        }),
    };
}
// clang-format on

} // namespace qd
