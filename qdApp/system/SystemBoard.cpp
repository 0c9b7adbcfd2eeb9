#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "platform/LetterCase.h"
#include "platform/Memory.h"
#include "platform/Network.h"
#include "platform/Power.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "qdCommon/Files.h"
#include "system/SystemCE.h"

namespace qd {
namespace {

constexpr std::string_view dumpFolder = "\\Flash\\Dumpfiles";

/// Sorted by name, which is by age.
std::vector<FileInfo> dumps()
{
    std::vector<FileInfo> found = findFiles(joinPath(dumpFolder, "Ce*-*"), PathKind::Absolute);
    std::erase_if(found, [](const FileInfo& entry) { return !entry.isDirectory(); });
    return found;
}

s64 pagesShort(u32 wantedBytes, u32 freeBytes)
{
    return s64{wantedBytes / Memory::pageSize} - freeBytes / Memory::pageSize + 1;
}

} // namespace

void CsysCE::ReadSecuritySwitch()
{
    securitySwitch_ = hasBoardRegisters_ && securitySwitchIsOn();
}

void CsysCE::ReadPowerInputStatus()
{
    if (hasBoardRegisters_)
        externalPower_ = externalPowerIsPresent();
}

std::string CsysCE::ReadBoardIdentity()
{
    CIicPort chip;
    std::array<u8, IdentityChip::serialSize> serial{};
    chip.Attach(OnBoardI2c::identity);
    chip.Command8(IdentityChip::serialRegister, serial);
    return std::string(textIn(serial));
}

std::optional<RegText> CsysCE::GetLinkedAppText()
{
    constexpr u8 textArray = 253;
    constexpr u16 textIndex = 4;
    const AppUnlock unlock(*this);
    return readRegisterAs<RegText>({findAppOfType(AppType::LinkedApp42), textArray, textIndex});
}

void CsysCE::Reboot(std::string_view kind)
{
    const bool cold = equalsIgnoreCase(kind, "COLD");
    if (cold)
        power().requestCleanBoot();
    if (cold || equalsIgnoreCase(kind, "WARM"))
        power().reboot();
}

u32 CsysCE::GetFactoryConfig()
{
    return getRegistryFlag(RegistryFlag::factoryConfig);
}

void CsysCE::SetFactoryConfig(u32 value)
{
    setRegistryFlag(RegistryFlag::factoryConfig, value);
}

// Network and services

std::string CsysCE::GetHostName()
{
    return network().hostName();
}

bool CsysCE::SetHostName(std::string_view name)
{
    network().setHostName(name);
    return registry().setText(RegistryKey::identity, "Name", network().hostName());
}

bool CsysCE::ReadEthernetPowerBit()
{
    return hasBoardRegisters_ && network().ethernetIsPowered();
}

bool CsysCE::SetEthernetEnable(bool on, bool remember)
{
    network().setEthernetPower(on);
    return !remember || registry().setNumber(RegistryKey::ethernet, "Enable", on);
}

bool CsysCE::IsEthernetLinkUp()
{
    return network().linkIsUp();
}

void CsysCE::SetFtpService(bool on)
{
    services().setRunning(Service::Ftp, on);
}

void CsysCE::SetTelnetService(bool on)
{
    services().setRunning(Service::Telnet, on);
}

void CsysCE::SetFileService(bool on)
{
    services().setRunning(Service::File, on);
}

void CsysCE::SetBluetoothService(bool on)
{
    services().setRunning(Service::Bluetooth, on);
}

// The processor

bool CsysCE::GetSlowMode()
{
    return processor().slowMode();
}

void CsysCE::SetSlowMode(u32 value)
{
    processor().setSlowMode(value != 0);
    setRegistryFlag("SlowMode", value);
}

float CsysCE::GetCpuLoad()
{
    if (nowSeconds() == load_.second)
        return load_.percent;
    const ProcessorTimes now = processor().times();
    if (const u64 elapsedMs = now.elapsedMs - load_.times.elapsedMs; elapsedMs != 0) {
        const auto idleMs = static_cast<float>(now.idleMs - load_.times.idleMs);
        load_ = {nowSeconds(), now, 100 - idleMs * 100 / static_cast<float>(elapsedMs)};
    }
    return load_.percent;
}

float CsysCE::GetCpuUsagePercent()
{
    const auto [elapsedMs, idleMs] = processorTotals_;
    return elapsedMs == 0
               ? 0
               : static_cast<float>(100 - static_cast<double>(idleMs) / static_cast<double>(elapsedMs) * 100);
}

u32 CsysCE::GetCeStatistic(u32 word)
{
    return tickStatus_ ? tickStatus_->words[word] : 0;
}

u32 CsysCE::GetKernelStatistic(u32 word)
{
    if (statistics_.second != nowSeconds())
        statistics_ = {nowSeconds(), processor().statistics()};
    return statistics_.block.words[word];
}

void CsysCE::ClearKernelStatistics()
{
    statistics_.block = {};
    processor().clearStatistics();
}

// Memory and stores

u32 CsysCE::GetMemoryStatus()
{
    return memory().freeProgramBytes();
}

u32 CsysCE::GetDataStoreFreeSpace()
{
    return memory().freeStoreBytes();
}

u32 CsysCE::GetFlashFreeSpace()
{
    return freeVolumeBytes(flashRoot).value_or(0);
}

u32 CsysCE::GetSdCardFreeSpace()
{
    return freeVolumeBytes("\\SD Card").value_or(0);
}

void CsysCE::AdjustMemoryDivision(u32 wantedFreeBytes)
{
    memory().setStorePages(memory().storePages() - pagesShort(wantedFreeBytes, GetMemoryStatus()));
}

void CsysCE::AdjustStoreDivision(u32 wantedFreeBytes)
{
    memory().setStorePages(memory().storePages() + pagesShort(wantedFreeBytes, GetDataStoreFreeSpace()));
}

u16 CsysCE::GetDumpFileCount()
{
    return static_cast<u16>(dumps().size());
}

void CsysCE::DeleteDumpFiles(u16 keep)
{
    const std::vector<FileInfo> all = dumps();
    for (size_t i = 0; i + keep < all.size(); ++i)
        deleteTree(joinPath(dumpFolder, all[i].name), PathKind::Absolute);
}

} // namespace qd
