/*
 * Sets up an app that polls up to mostDevices transmitters as a Modbus host, and keeps its
 * settings in files. The port and the app's block have files of their own, and each device has one
 * with its header followed by its display items. Initialize brings these together: a host first,
 * then the settings, the devices, the host that the settings ask for, and at last a write of
 * everything.
 */
#include "devices/transmitters/JmtApp.h"

#include "comm/ModbusHost.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {
namespace {

constexpr u16 version = 7;
constexpr std::string_view dataFile = "\\jmtData.cfg";
// Part of the calibration files' names: the first channel of the first device uses "\JMT1-DP.CAL".
constexpr std::string_view channelNames[jmtQuantityCount] = {"DP", "SP", "TF"};

} // namespace

CjmtApp::CjmtApp(const AppSetup& setup) : CcommApp(setup, {AppType::Transmitters, version, "JMT", "\\JMT.cfg"}) {}

void CjmtApp::Initialize()
{
    // The default settings reach into the protocol object, so a host has to exist before the
    // settings are read.
    UseHost(ProtocolType::ModbusRtuHost);
    if (!ReadCfg()) {
        data_.deviceCount = 1;
        SetDefaultPortSettings();
    }
    portSettings_.threadPriority = std::max(portSettings_.threadPriority, PortSettings::mostUrgentPriority);
    if (data_.hostPortName.empty())
        data_.hostPortName = noPortName;
    AllocDevices(data_.deviceCount);
    GetProtocol()->CreateModbusFolder();
    // The setting is put back to the type of the host made above, and the configured type is
    // passed on. CreateProtocol then compares the two and makes a new host only when they differ.
    CreateProtocol(std::exchange(portSettings_.protocolType, ProtocolType::ModbusRtuHost));
    // Writes back the display items too, so the devices must have been loaded by now.
    WriteCfg();
}

void CjmtApp::SetDefaultPortSettings()
{
    portSettings_.protocolType = ProtocolType::ModbusRtuHost;
    setSerialDefaults(
        portSettings_,
        {.dataBits = 8, .parity = {}, .timeoutMs = 100, .threadPriority = PortSettings::mostUrgentPriority});

    ModbusHostSettings& host = GetProtocolAs<CmbhProtocol>()->settings;
    host.delays = {.keyMs = 5, .unkeyMs = 5};
    host.format = {modbus::RegisterFormat::countedFromOne};
}

void CjmtApp::UseHost(ProtocolType type)
{
    UseModbusHost(type, PollRequest::fetchedFrom({Slot(), JmtArray::nextRequest, 0}));
}

void CjmtApp::CreateProtocol(ProtocolType type)
{
    if (type != portSettings_.protocolType)
        UseHost(type);
    GetProtocol()->EnsureThread();
}

void CjmtApp::AllocDevices(u8 count)
{
    // The limited count is stored as well, so it stays equal to the number of records.
    data_.deviceCount = std::min<u8>(count, mostDevices);
    devices_.assign(data_.deviceCount, {});
    for (u32 d = 0; JmtDeviceRecord & device : devices_) {
        const u32 number = d + 1;
        device.header.name = fmt::format("JMT {}", number);
        device.header.address = static_cast<u8>(number);
        SetDefaultDeviceUnits(device);
        device.calibration.SetAppId({GetType(), GetVersion()});
        for (u32 channel = 0; channel < jmtQuantityCount; ++channel) {
            const std::string name = fmt::format("\\JMT{}-{}.CAL", number, channelNames[channel]);
            device.calibration.SetFileName(MakeAppPath(name), channel);
            device.calibration.RepairChannel(channel);
        }
        // The defaults come first so that the file can replace them. The address is noted and the
        // items are loaded afterwards, because both depend on the header just read.
        ReadDeviceCfg(d);
        device.previousAddress = device.header.address;
        LoadDisplayItems(d++);
    }
}

std::string CjmtApp::DeviceFile(u32 d) const
{
    return MakeAppPath(fmt::format("\\JMT{}.CFG", d + 1));
}

void CjmtApp::ReadDeviceCfg(u32 d)
{
    fileReadFrom(DeviceFile(d), writableBytesOf(devices_[d].header));
}

void CjmtApp::LoadDisplayItems(u32 d)
{
    std::vector<JmtDisplayItem>& items = devices_[d].display.items;
    items.assign(devices_[d].header.itemCount, {});
    File file = fileOpen(DeviceFile(d));
    if (file.seek(sizeof(JmtDeviceHeader)))
        for (JmtDisplayItem& item : items)
            file.readValue(item);
}

void CjmtApp::WriteDeviceCfg(u32 d)
{
    // The item count in the header must match the items written, since loading relies on it.
    File file = fileCreate(DeviceFile(d));
    file.writeValue(devices_[d].header);
    for (const JmtDisplayItem& item : devices_[d].display.items)
        file.writeValue(item);
}

bool CjmtApp::ReadAppData(File& mainFile)
{
    // Older layouts keep the block in the main file, and a shorter one.
    constexpr u32 offsetInMainFile = 231;
    constexpr size_t shortest = 45;
    File own = fileOpen(MakeAppPath(dataFile));
    const Bytes block = writableBytesOf(data_);
    // The main file is used only if the app's own file does not open; one that opens but is too
    // short fails the read.
    return (own ? own.read(block) : mainFile.readAt(offsetInMainFile, block)) >= shortest;
}

bool CjmtApp::WriteAppData()
{
    return fileReplace(MakeAppPath(dataFile), bytesOf(data_));
}

void CjmtApp::WriteCfg()
{
    const AppLock lock(*this);
    CcommApp::WriteCfg();
    for (u32 d = 0; d < devices_.size(); ++d)
        WriteDeviceCfg(d);
}

bool CjmtApp::DeleteAppDir()
{
    // The request file is withdrawn before the directory goes.
    RequestFile().withdraw();
    return CcommApp::DeleteAppDir();
}

void CjmtApp::WriteHostPortName(RegText name)
{
    // The caller holds the app's lock. It is released for the move only and is held again when the
    // lambda returns, before the name is stored.
    const bool hosted = [&] {
        const AppUnlock unlock(*this);
        return RequestFile().moveTo(name);
    }();
    data_.hostPortName = hosted ? name.view() : noPortName;
}

bool CjmtApp::SetModelCode(u32 d, u8 code)
{
    // This model counts its baud rates from further up.
    constexpr u8 shiftedModel = 1;
    constexpr int baudShift = 4;
    JmtDeviceHeader& header = devices_[d].header;
    if (code == header.modelCode)
        return true;
    // 4 on the way to model 1, -4 on the way from it, 0 between others: baud code 3 becomes 7 and
    // returns to 3. Code 2 under model 1 would become -2, so that change is refused with nothing
    // altered.
    const int shift = baudShift * ((code == shiftedModel) - (header.modelCode == shiftedModel));
    // A code that the other count has no place for would wrap round to one of the top codes.
    if (header.baudCode + shift < 0 || header.baudCode + shift > 0xFF)
        return false;
    // A real change of model resets the value register; writing the same model again leaves it
    // alone.
    header.valueRegister =
        Uses16BitMap() ? JmtDeviceHeader::valueRegisterIn16BitMap : JmtDeviceHeader::usualValueRegister;
    header.baudCode = static_cast<u8>(header.baudCode + shift);
    header.modelCode = code;
    return true;
}

} // namespace qd
