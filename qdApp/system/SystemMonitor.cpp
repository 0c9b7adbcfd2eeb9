#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "io/IoRegisters.h"
#include "qdCommon/Logs.h"
#include "system/SystemCE.h"

namespace qd {

void CsysCE::SystemMonitorLoop()
{
    {
        const AppLock lock(*this);
        Batteries();
    }
    while (waitTick()) {
        const AppLock lock(*this);
        processorTotals_ = processor().times();
        ReadPowerInputStatus();
        CheckTickDriver();
        if (CheckLowPower()) {
            EnterSleepMode();
            return;
        }
        memory_.WriteLastAliveTime(nowSeconds());
        Batteries().TickBatteryAging();
        SendBatteryNotices();
        CheckEthernetLink();
        CheckSecuritySwitch();
        SaveLastAliveTime();
    }
}

void CsysCE::CheckTickDriver()
{
    const std::optional<TickStatus> before = std::exchange(tickStatus_, tickStatus());
    if (!before)
        return;
    const u32 chipBefore = before->words[TickStatus::clockChipWord];
    if (tickStatus_->words[TickStatus::clockChipWord] != chipBefore)
        writeSystemLog(chipBefore != 0 ? "RTC Failure" : "RTC Recovered");
}

/// A link that drops is a technician who has unplugged: whatever they were holding is let go.
void CsysCE::CheckEthernetLink()
{
    const bool wasUp = std::exchange(linkWasUp_, IsEthernetLinkUp());
    if (!wasUp || linkWasUp_)
        return;
    if (config_.ethernetAutoOff == 1)
        SetEthernetEnable(false, false);
    referenceA_ = {};

    const AppUnlock unlock(*this);
    writeRegU8(DisplayRegister::heldInput.in(findAppOfType(AppType::Display)), 0);
    if (links_.cancelCalibrations)
        links_.cancelCalibrations();
}

void CsysCE::CheckSecuritySwitch()
{
    ReadSecuritySwitch();
    const bool on = securitySwitch_;
    const std::optional<bool> before = std::exchange(reportedSecuritySwitch_, on);
    if (before == on)
        return;
    const std::string_view line = on ? "Security Switch ON" : "Security Switch OFF";
    const AppUnlock unlock(*this);
    logSystemMessage(line);
    security_.WriteLog(line);
    NotifyMeterRuns({SystemNotice::securitySwitch, before.value_or(on), on});
}

} // namespace qd
