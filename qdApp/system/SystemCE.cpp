#include "system/SystemCE.h"

#include "framework/Runtime.h"
#include "platform/Network.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "qdCommon/Logs.h"
#include "system/Restarts.h"

namespace qd {
namespace {

constexpr u8 monitorPriority = 253;
constexpr Milliseconds linkSettlingTime = 2000;

/// The bits of the clock chip's control register that are left alone, and those that are switched on.
constexpr u8 clockControlKept = 0xE4;
constexpr u8 clockControlSet = 0x03;

} // namespace

CsysCE::CsysCE(const AppSetup& setup, SystemAppLinks links) : CsysApp(setup), links_(std::move(links))
{
    if (IsDuplicate())
        return;
    if (runtimeFlags().coldStart)
        setLocalTimeSeconds(dateToSeconds(coldStartClock));
    load_.times = processor().times();

    const u32 resetReason = hasBoardRegisters_ ? power().resetReason() : ResetReason::none;
    if (const std::string_view line = describeRestart(state_, resetReason); hasBoardRegisters_ && !line.empty())
        writeSystemLog(line);

    memory_.Attach();
    clockChip_.Attach(OnBoardI2c::clockChip);
    aliveBeforeStart_ = memory_.ReadLastAliveTime();
    CheckRtcChip();
    CountRestart(resetReason);
    ReadPowerInputStatus();
    ReadSecuritySwitch();
}

void CsysCE::Initialize()
{
    StartWatchdog();
    ApplyStoredHostName();
    WriteCfg();
    SetFtpService(config_.ftpService);
    SetTelnetService(config_.telnetService);
    SetBluetoothService(config_.bluetoothService);
    SetFileService(config_.fileService);
    StartEthernet();
    StartThread("System Monitor", monitorPriority, [this] { SystemMonitorLoop(); });
}

CsysCE::~CsysCE()
{
    if (IsDuplicate())
        return;
    StopWatchdog();
    // With the program gone, these are the only way to reach the board.
    SetFtpService(true);
    SetTelnetService(true);
    SetFileService(true);
}

void CsysCE::CountRestart(u32 resetReason)
{
    if (runtimeFlags().coldStart)
        return;
    countRestart(state_, resetReason, clockChipFlag_);
    SaveState();
}

bool CsysCE::CheckRtcChip()
{
    u8 status = 0;
    clockChip_.Command8(ClockChip::statusRegister, writableBytesOf(status));
    clockChipFlag_ = (status & ClockChip::ranOnBackupCell) != 0;
    clockChip_.Write(std::array<u8, 2>{ClockChip::statusRegister, 0});

    u8 control = 0;
    clockChip_.Command8(ClockChip::controlRegister, writableBytesOf(control));
    control = (control & clockControlKept) | clockControlSet;
    return clockChip_.Write(std::array{ClockChip::controlRegister, control}) != 0;
}

void CsysCE::ApplyStoredHostName()
{
    network().setHostName(registry().text(RegistryKey::identity, "Name").value_or(""));
}

void CsysCE::StartEthernet()
{
    SetEthernetEnable(true, true);
    if (config_.ethernetAutoOff != 1)
        return;
    sleepMs(linkSettlingTime);
    if (!IsEthernetLinkUp())
        SetEthernetEnable(false, false);
}

} // namespace qd
