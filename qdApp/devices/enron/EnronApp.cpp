/*
 * Sets up the Enron host interface and keeps its files: the port configuration, a small data file
 * with the device count and the log flag, and one binary record per device. Initialize reads the
 * stored settings, builds the device table, creates the slave and writes everything back.
 * AllocDevices does the main work, giving a device its defaults and archive maps before its stored
 * file is read over them. Meter and system registers are read with the app's lock let go.
 */
#include "devices/enron/EnronApp.h"

#include "comm/ModbusSlave.h"
#include "comm/modbus/ModbusMap.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Files.h"
#include "system/SystemRegisters.h"

#include <cmath>
#include <cstdio>
#include <fmt/core.h>

namespace qd {

using namespace enron;

namespace {

constexpr u16 version = 0x0001; // 1.0
constexpr std::string_view dataFile = "\\EnronIfcCfg.cfg";
/// Where an older main file kept the device count and the log flag.
constexpr u32 oldDataOffset = 231;
constexpr float defaultHostValueA = 6000.0f;
constexpr u8 defaultStatusBits = 0x40;

/// The leading number of a text as `%Nf` reads it; 0 when there is none.
float leadingNumber(std::string_view text, size_t width)
{
    // The copy cuts the text to the width and gives sscanf the closing zero that a string_view
    // need not have.
    const std::string field(text.substr(0, width));
    float value = 0;
    // `%f` also accepts "inf" and "nan", which count as no number here.
    return std::sscanf(field.c_str(), "%f", &value) == 1 && std::isfinite(value) ? value : 0.0f;
}

} // namespace

// DeviceMeter takes family 0 to mean that the slot holds no meter run it can use.
u8 CEnronIfcApp::MeterFamily(AppType type)
{
    return enronMeterFamily(type);
}

CEnronIfcApp::CEnronIfcApp(const AppSetup& setup)
    : CcommApp(setup, {AppType::EnronInterface, version, "EnronIfcApp", "\\EnronIfcApp.cfg"})
{
}

void CEnronIfcApp::Initialize()
{
    const AppLock lock(*this);
    UseModbusSlave(ProtocolType::ModbusAsciiSlave);
    if (!ReadCfg()) {
        // Without stored settings there is one device, and the log flag is 0, so LogOf sends every
        // device to log 0.
        block_ = {.deviceCount = 1};
        SetDefaultPortSettings();
    }
    if (portSettings_.threadPriority < PortSettings::mostUrgentPriority)
        portSettings_.threadPriority = PortSettings::usualPriority;
    AllocDevices(block_.deviceCount);
    // The configured type is set aside because the setting itself goes back to the ASCII slave
    // before the protocol is created; CreateProtocol gets the real choice as its argument.
    const ProtocolType configured = portSettings_.protocolType;
    portSettings_.protocolType = ProtocolType::ModbusAsciiSlave;
    CreateProtocol(configured);
    // Writes the device files too, so defaults filled in above are on disk after the first start.
    // WriteCfg takes the lock again under this one, so the lock has to nest.
    WriteCfg();
}

void CEnronIfcApp::SetDefaultPortSettings()
{
    constexpr u16 timeoutMs = 100;
    constexpr u16 keyDelayMs = 5;
    constexpr u8 interruptPriority = 101;
    portSettings_.protocolType = ProtocolType::ModbusAsciiSlave;
    setSerialDefaults(
        portSettings_,
        {.dataBits = 7, .parity = Parity::Even, .timeoutMs = timeoutMs, .interruptPriority = interruptPriority});
    // The delays belong to the slave and not to the port settings, so they are set just when a
    // Modbus slave is there; Initialize calls UseModbusSlave before it comes here.
    if (const auto slave = GetProtocolAs<CmbsProtocol>()) {
        slave->settings.delays = {.keyMs = keyDelayMs, .unkeyMs = keyDelayMs};
        slave->settings.format = {};
    }
}

// Serial ASCII or RTU, or the TCP server; anything else is the ASCII slave.
void CEnronIfcApp::CreateProtocol(ProtocolType type)
{
    const bool served = type == ProtocolType::ModbusAsciiSlave || type == ProtocolType::ModbusRtuSlave ||
                        type == ProtocolType::ModbusTcpServer;
    CcommApp::CreateProtocol(served ? type : ProtocolType::ModbusAsciiSlave);
}

bool CEnronIfcApp::ReadAppData(File& mainFile)
{
    DataBlock read{};
    size_t got = fileReadFrom(MakeAppPath(dataFile), writableBytesOf(read));
    // The older place counts only when the data file does not exist; a data file that is merely
    // too short does not fall back to it.
    if (!fileExists(MakeAppPath(dataFile)) && mainFile)
        got = fileReadAt(mainFile, writableBytesOf(read), oldDataOffset);
    if (got <= 2)
        return false;
    // Limited before the cast: a stored count of 20 becomes 8, the size that the reset points and
    // the map arrays allow for.
    block_.deviceCount = static_cast<u8>(std::min<u32>(read.deviceCount, mostDevices));
    block_.perDeviceLogs = read.perDeviceLogs;
    return true;
}

bool CEnronIfcApp::WriteAppData()
{
    // The two path characters go into a copy, so `block_` keeps its own; ReadAppData does not look
    // at them.
    DataBlock written = block_;
    written.pathStart[0] = '\\';
    written.pathStart[1] = 'E';
    return fileReplace(MakeAppPath(dataFile), bytesOf(written));
}

void CEnronIfcApp::WriteCfg()
{
    const AppLock lock(*this);
    CcommApp::WriteCfg();
    for (u32 d = 0; d < DeviceCount(); ++d)
        WriteDeviceFile(d);
}

// ---- Devices

std::string CEnronIfcApp::DevicePath(std::string_view pattern, u32 d) const
{
    // Files are numbered from 1 and devices from 0, so device 0 has "\EnronIfcDev-1.CFG".
    return MakeAppPath(fmt::format(fmt::runtime(pattern), d + 1));
}

// The slot's app type is asked for at each call and not remembered, so a slot that now holds
// another app is noticed. The result is a copy and stays usable after the lock is let go.
std::optional<CEnronIfcApp::Meter> CEnronIfcApp::DeviceMeter(u32 d) const
{
    if (d >= devices_.size() || devices_[d].meterSlot == 0)
        return std::nullopt;
    const u8 slot = devices_[d].meterSlot;
    const AppType type = getAppType(slot);
    const u8 family = MeterFamily(type);
    if (family == 0)
        return std::nullopt;
    return Meter{slot, type, family};
}

// A table that cannot be had keeps the old one, and its count with it.
void CEnronIfcApp::AllocDevices(u32 count)
{
    count = std::min(count, mostDevices);
    std::vector<Device> table;
    std::vector<u32> capacities;
    // Both tables are allocated before a member changes or a file is deleted, so running out of
    // memory leaves everything as it was.
    try {
        table.resize(count);
        capacities.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    const u32 old = DeviceCount();
    // Going from 5 devices to 3 deletes the files of devices 3 and 4, numbered 4 and 5 on disk. A
    // count of 0 deletes none.
    if (old > count && count != 0)
        DeleteDeviceFiles(count, old);
    // From here on, a pointer or reference into the old table is dead; code that lets the lock go
    // has to fetch its device again through Dev.
    devices_ = std::move(table);
    capacities_ = std::move(capacities);
    resetPoints_ = {};
    block_.deviceCount = static_cast<u8>(count);
    const std::string system = [this] {
        const AppUnlock unlock(*this);
        return regString(SystemRegister::partNumber);
    }();
    for (u32 d = 0; d < count; ++d) {
        Device& device = devices_[d];
        device.name = fmt::format("EnronIfcDev {}", d + 1);
        device.hostValueA = defaultHostValueA;
        device.statusBits = defaultStatusBits;
        device.systemText = system;
        // With the text "1234567-2.5" the part number is 1234567 and the revision 2.5: seven
        // characters, one skipped, then three. The size test keeps substr inside the text.
        device.partNumberValue = leadingNumber(system, 7);
        device.revisionValue = system.size() > 8 ? leadingNumber(std::string_view(system).substr(8), 3) : 0.0f;
        WriteArchiveMaps(d);
        // Read after the defaults, so what the file holds wins, the system text and the numbers
        // derived from it included.
        ReadDeviceFile(d);
    }
    // A pass of its own, once the files have given every device its meter slot.
    for (u32 d = 0; d < count; ++d)
        RefreshCapacity(d);
}

// Removes the files of devices `from` up to but not including `to`.
void CEnronIfcApp::DeleteDeviceFiles(u32 from, u32 to) const
{
    const std::string folder = ModbusFolder();
    if (!dirExists(folder))
        return;
    constexpr std::string_view maps[] = {"Daily-{}.MRM",   "Hourly-{}.MRM",  "Event-{}.MRM", "B1001-{}.MRM",
                                         "I325001-{}.MRM", "I163001-{}.MRM", "F7001-{}.MRM"};
    constexpr std::string_view own[] = {"\\EnronIfcEvt{}.log", "\\EnronIfcEvtReg{}.cfg", "\\EnronIfcDev-{}.CFG"};
    for (u32 d = from; d < to; ++d) {
        for (const std::string_view name : maps)
            fileDelete(joinPath(folder, fmt::format(fmt::runtime(name), d + 1)));
        for (const std::string_view name : own)
            fileDelete(DevicePath(name, d));
    }
}

void CEnronIfcApp::ReadDeviceFile(u32 d)
{
    Device& device = devices_[d];
    // The bytes go straight over the packed struct, so its layout is the file format and must not
    // shift.
    fileReadFrom(DevicePath("\\EnronIfcDev-{}.CFG", d), writableBytesOf(device));
    // A file from elsewhere may leave out the zeros.
    device.name.chars[sizeof device.name - 1] = '\0';
    device.systemText.chars[sizeof device.systemText - 1] = '\0';
}

void CEnronIfcApp::WriteDeviceFile(u32 d) const
{
    if (d < devices_.size())
        fileReplace(DevicePath("\\EnronIfcDev-{}.CFG", d), bytesOf(devices_[d]));
}

// A map that already points here is left as it is, whatever else it holds.
void CEnronIfcApp::WriteArchiveMaps(u32 d) const
{
    // Device d uses array base + d, so eight devices take 137 to 144, 147 to 154 and 157 to 164.
    // The bases are ten apart; more than ten devices would make the ranges overlap.
    constexpr u32 dailyArray = 147;
    constexpr u32 hourlyArray = 157;
    constexpr u32 eventArray = 137;
    struct ArchiveMap {
        std::string_view name;
        MapDataType type;
        u32 firstRegister;
        u32 step;
        u32 array;
    };
    // Daily and hourly registers alternate, hence the step of 2: device 2 has 705 and 706, and its
    // events are at 34.
    const ArchiveMap maps[] = {{"Daily-{}.MRM", MapDataType::Archive, 701, 2, dailyArray},
                               {"Hourly-{}.MRM", MapDataType::Archive, 702, 2, hourlyArray},
                               {"Event-{}.MRM", MapDataType::Event, 32, 1, eventArray}};
    const std::string folder = ModbusFolder();
    dirCreateTree(folder);
    for (const ArchiveMap& map : maps) {
        const std::string path = joinPath(folder, fmt::format(fmt::runtime(map.name), d + 1));
        if (const auto stored = fileReadAll(path)) {
            const auto present = parseMapFile(*stored);
            // A map whose first entry names another slot, or one that is empty or cannot be
            // parsed, is deleted and written anew.
            if (present && !present->entries.empty() && present->entries.front().app == Slot())
                continue;
            fileDelete(path);
        }
        writeMapFile(path, {map.type,
                            static_cast<u16>(map.firstRegister + map.step * d),
                            {RegAddr(Slot(), static_cast<u8>(map.array + d), 0)}});
    }
}

void addEnronApps(AppCatalog& catalog)
{
    catalog.add<CEnronIfcApp>(AppType::EnronInterface);
}

} // namespace qd
