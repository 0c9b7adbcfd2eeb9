/*
 * Brings up the Modbus host and the table of devices, and keeps both in files: a main file, a data
 * block and one file for each device. The stored device count sizes the table, whose defaults are
 * then overlaid with the device files. Later changes only set flags, configChanged_ or a device's
 * saveWanted, and SaveIfDirty writes what they mark, while WriteCfg writes everything.
 */
#include "devices/coriolis/CorDataApp.h"

#include "comm/ModbusHost.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {
namespace {

constexpr u16 version = 2;
constexpr std::string_view dataFile = "\\CorCfg.cfg";
constexpr u8 noRun = 255;

} // namespace

CCorDataApp::CCorDataApp(const AppSetup& setup)
    : CcommApp(setup, {AppType::CoriolisInterface, version, "CDI", "\\CorData.cfg"})
{
}

void CCorDataApp::Initialize()
{
    // SetDefaultPortSettings uses the host without a null check, so the host must be made first.
    UseHost(ProtocolType::ModbusRtuHost);
    if (!ReadCfg()) {
        data_ = {};
        data_.deviceCount = 1;
        SetDefaultPortSettings();
    } else if (portSettings_.threadPriority < PortSettings::mostUrgentPriority) {
        portSettings_.threadPriority = PortSettings::usualPriority;
    }
    if (data_.text.empty())
        data_.text = "None";
    AllocDevices(static_cast<u8>(data_.deviceCount));
    GetProtocol()->CreateModbusFolder();
    // As RTU is the type of the host made above, CreateProtocol replaces that host only if the
    // stored type differs.
    CreateProtocol(std::exchange(portSettings_.protocolType, ProtocolType::ModbusRtuHost));
    for (u32 d = 0; d < devices_.size(); ++d)
        CheckMeterUnits(d);
    WriteCfg();
}

void CCorDataApp::SetDefaultPortSettings()
{
    portSettings_.protocolType = ProtocolType::ModbusRtuHost;
    setSerialDefaults(portSettings_, {.dataBits = 8, .parity = Parity::Odd, .timeoutMs = 1000});

    // Two registers a float, low word first, numbered from 1.
    ModbusHostSettings& host = GetProtocolAs<CmbhProtocol>()->settings;
    host.delays = {.keyMs = 40, .unkeyMs = 0};
    host.format = {modbus::RegisterFormat::countedFromOne | modbus::RegisterFormat::lowWordFirst};
    host.trailingPad = 2;
}

void CCorDataApp::UseHost(ProtocolType type)
{
    UseModbusHost(type, PollRequest::fetchedFrom({Slot(), CoriolisArray::nextRequest, 0}));
}

// Every host that this app makes fetches its requests from 254.0, whatever type came before it: a host without that
// entry would never poll the meters again.
void CCorDataApp::CreateProtocol(ProtocolType type)
{
    if (type != portSettings_.protocolType || !GetProtocolAs<CmbhProtocol>())
        UseHost(type);
    GetProtocol()->EnsureThread();
}

void CCorDataApp::AllocDevices(u8 count)
{
    // These three vectors are indexed by the same d and must keep equal lengths. Records in memory
    // are dropped, with any change not yet saved.
    devices_.assign(count, {});
    periodicReads_.assign(count, {});
    refusalTold_.assign(count, false);
    data_.deviceCount = count;
    for (u32 d = 0; CorDeviceRecord & device : devices_) {
        // Tag and address count from 1, DeviceFile from 0: the first device gets "CORDEV 1",
        // address 1 and, through d - 1 = 0, "\CorDev1.CFG".
        const u32 number = ++d;
        device.tag = fmt::format("CORDEV {}", number);
        device.address = static_cast<u8>(number);
        device.useSerialLink = 1;
        device.usUnits = 1;
        device.errorLimit = defaultErrorLimit;
        device.forwardRun = device.reverseRun = noRun;
        device.commStatus = PollStatus::noReply;
        fileReadFrom(DeviceFile(d - 1), writableBytesOf(device));
        // The flag is part of the stored record and WriteCfg saves before clearing it, so a file
        // may bring it back set.
        device.saveWanted = 0;
    }
}

std::string CCorDataApp::DeviceFile(u32 d) const
{
    return MakeAppPath(fmt::format("\\CorDev{}.CFG", d + 1));
}

bool CCorDataApp::WriteDeviceFile(u32 d) const
{
    return fileReplace(DeviceFile(d), bytesOf(devices_[d]));
}

bool CCorDataApp::ReadAppData(File& mainFile)
{
    // Older files keep the block in the main file.
    constexpr u32 offsetInMainFile = 231;
    constexpr size_t shortest = 85;
    File own = fileOpen(MakeAppPath(dataFile));
    CorDataBlock block{};
    const Bytes into = writableBytesOf(block);
    // Read into a local block, so that a failure leaves data_ untouched. From 85 bytes on, past
    // the last named field, the rest may be missing and stays 0.
    if ((own ? own.read(into) : mainFile.readAt(offsetInMainFile, into)) < shortest)
        return false;
    data_ = block;
    return true;
}

bool CCorDataApp::WriteAppData()
{
    return fileReplace(MakeAppPath(dataFile), bytesOf(data_));
}

void CCorDataApp::WriteCfg()
{
    const AppLock lock(*this);
    CcommApp::WriteCfg();
    configChanged_ = false;
    for (u32 d = 0; d < devices_.size(); ++d) {
        WriteDeviceFile(d);
        devices_[d].saveWanted = 0;
    }
}

bool CCorDataApp::SaveUnsaved()
{
    // A caller that already holds the lock skips this pass; the flags stay set for a later one.
    if (!HoldsLock()) {
        const AppLock lock(*this);
        SaveIfDirty();
    }
    return CcommApp::SaveUnsaved();
}

void CCorDataApp::SaveIfDirty()
{
    // Calls the base version, since the override would rewrite every device file as well.
    if (std::exchange(configChanged_, false))
        CcommApp::WriteCfg();
    for (u32 d = 0; d < devices_.size(); ++d)
        if (std::exchange(devices_[d].saveWanted, 0))
            WriteDeviceFile(d);
}

} // namespace qd
