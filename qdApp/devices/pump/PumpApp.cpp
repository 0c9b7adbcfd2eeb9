/*
 * Sets up the pump app and keeps its files on the flash. Initialize reads the settings, allocates
 * the pumps, each of which loads its own file and event log, restores statistics, and only then
 * creates the protocol and writes everything back. A pump file is a header followed by tagged
 * records; WritePumpFile builds it whole in memory before it replaces the old one, and
 * ReadPumpFile lays the records over defaults. Delayed saves share each pump's saveCountdown, and
 * RequestStop writes all pumps before the base class stops.
 */
#include "devices/pump/PumpApp.h"

#include "comm/ModbusHost.h"
#include "devices/pump/PumpSettings.h"
#include "framework/CfgHeaders.h"
#include "qdCommon/Files.h"

#include <cstring>
#include <fmt/core.h>

namespace qd {
namespace {

namespace Setting = pump::Setting;
namespace SettingWord = pump::SettingWord;
namespace SettingFloat = pump::SettingFloat;
namespace DriveType = pump::DriveType;

constexpr u16 version = 8;
constexpr std::string_view dataFile = "\\pumpCfg.cfg";
// The high byte 0xFF marks a record that belongs to the pump whatever its drive type; drive
// records carry the type there instead, so type 3 gives 0x0300.
constexpr u16 commonRecord = 0xFF00;
constexpr u8 nameTag = 255;
constexpr float levelPerPsi = 2.3089f;

/// The app data: pump count, a spare byte and the event log length.
struct [[gnu::packed]] PumpAppData {
    // The length counts only the three bytes behind the header; a new field has to raise it, and
    // the reader's limit of 3 as well.
    TaggedRecordHeader head{0, version, 3};
    u8 pumpCount = 1;
    u8 spare = 0;
    u8 eventLogLength = pump::defaultEventLogLength;
};
static_assert(sizeof(PumpAppData) == 10);

/// A drive type's settings records in the pump file: tag and bytes.
struct DriveRecord {
    u8 tag;
    u16 bytes;
};

// A type that is not listed gets an empty span, so it has no drive records written or read. The
// byte counts must fit the arrays of PumpDriveBlock, because ReadPumpFile cuts its target to
// exactly this size.
std::span<const DriveRecord> driveRecords(u8 type)
{
    static constexpr DriveRecord polled[] = {{102, 24}, {104, 40}};
    static constexpr DriveRecord type1[] = {{104, 96}};
    static constexpr DriveRecord type27[] = {{104, 84}};
    static constexpr DriveRecord type3[] = {{100, 15}, {102, 34}, {104, 40}};
    static constexpr DriveRecord type6[] = {{100, 1}};
    switch (type) {
    case 0:
    case 5:
    case 8: return polled;
    case 1: return type1;
    case 2:
    case 7: return type27;
    case 3: return type3;
    case 6: return type6;
    default: return {};
    }
}

} // namespace

CpumpApp::CpumpApp(const AppSetup& setup) : CcommApp(setup, {AppType::Pump, version, "Pump", "\\PUMP.cfg"}) {}

// The order matters: the host must exist before the default settings are put into it, and the
// statistics must be taken back before the closing WriteCfg, whose pump saves write the battery
// store anew.
void CpumpApp::Initialize()
{
    UseHost(ProtocolType::ModbusRtuHost);
    const bool hadSettings = ReadCfg();
    if (!hadSettings) {
        pumpCount_ = 1;
        SetDefaultPortSettings();
    } else if (portSettings_.threadPriority < PortSettings::mostUrgentPriority) {
        portSettings_.threadPriority = PortSettings::usualPriority;
    }
    if (eventLogLength_ == 0)
        eventLogLength_ = pump::defaultEventLogLength;
    AllocPumps(pumpCount_);
    // Pumps whose files were not all there, as after a cold start, continue nothing.
    if (hadSettings && pumpFilesWereThere_)
        TakeBackStatistics();
    else
        kept_.clear();
    GetProtocol()->CreateModbusFolder();
    // The exchange hands over the configured type and leaves the type of the host made above.
    // CreateProtocol thus compares against the host that is there; a configured TCP type would
    // otherwise equal itself and the RTU host would stay.
    CreateProtocol(std::exchange(portSettings_.protocolType, ProtocolType::ModbusRtuHost));
    WriteCfg();
}

void CpumpApp::SetDefaultPortSettings()
{
    portSettings_.protocolType = ProtocolType::ModbusRtuHost;
    setSerialDefaults(portSettings_, {.dataBits = 8, .parity = Parity::None, .timeoutMs = 50});

    // The result is used unchecked, so a Modbus host must have been made by UseHost before.
    ModbusHostSettings& host = GetProtocolAs<CmbhProtocol>()->settings;
    host.delays = {.keyMs = 10, .unkeyMs = 1};
    host.format = {modbus::RegisterFormat::countedFromOne};
}

void CpumpApp::UseHost(ProtocolType type)
{
    UseModbusHost(type, PollRequest::fetchedFrom({Slot(), PumpArray::nextRequest, 0}));
}

// Any type but TCP and ASCII becomes RTU. The host is made again only when the type changes or the
// present protocol is no Modbus host.
void CpumpApp::CreateProtocol(ProtocolType type)
{
    if (type != ProtocolType::ModbusTcpClient && type != ProtocolType::ModbusAsciiHost)
        type = ProtocolType::ModbusRtuHost;
    if (type != portSettings_.protocolType || !GetProtocolAs<CmbhProtocol>())
        UseHost(type);
    GetProtocol()->EnsureThread();
}

void CpumpApp::AllocPumps(u8 count)
{
    // Emptied first so that each pump starts from fresh records; a resize alone would keep the old
    // contents of those that remain.
    pumps_.clear();
    pumps_.resize(count);
    pumpCount_ = count;
    current_ = 0;
    pumpFilesWereThere_ = true;
    for (u32 p = 0; p < count; ++p) {
        // Defaults go in before the file is read, so a missing file or a short record leaves
        // usable values behind.
        SetPumpDefaults(p);
        // The &= has no short circuit: every pump's file is read even after one was missing.
        pumpFilesWereThere_ &= ReadPumpFile(p);
        Pump& pump = pumps_[p];
        float& level = pump.config.floats[SettingFloat::levelPerPsi];
        if (level == 0.0f)
            level = levelPerPsi;
        ResumeDay(pump);
        // Has to follow the read, since the drive type comes from the file. The scale that the
        // type brings then replaces the one the file held.
        SelectDriveType(p);
    }
    AllocEventLogs(eventLogLength_);
}

// Makes each log anew at the given length and refills it from its file. A length of 0 means the
// default.
void CpumpApp::AllocEventLogs(u8 length)
{
    eventLogLength_ = length == 0 ? pump::defaultEventLogLength : length;
    for (u32 p = 0; p < pumps_.size(); ++p) {
        pumps_[p].log = pump::PumpEventLog(eventLogLength_);
        ReadEventLog(p);
    }
}

void CpumpApp::SetPumpDefaults(u32 p)
{
    Pump& pump = pumps_[p];
    PumpConfigRecord& c = pump.config;
    c.name = fmt::format("Pump {}", p + 1);
    // Stations count from 1: pump 0 polls station 1.
    c.bytes[Setting::station] = static_cast<u8>(p + 1);
    c.bytes[Setting::backgroundInterval] = c.bytes[Setting::writeInterval] = c.bytes[Setting::commandInterval] = 2;
    c.bytes[Setting::groupInterval] = 60;
    c.bytes[Setting::faultDelay] = 60;
    c.words[SettingWord::minimumOffTime] = 5;
    c.words[SettingWord::maximumRunTime] = 240;
    c.words[SettingWord::currentBandHold] = 30;
    c.words[SettingWord::minimumStopTime] = 5;
    c.words[SettingWord::saveDelay] = 600;
    c.words[SettingWord::startHold] = 45;
    // Filled by position over all 23 items, with levelPerPsi as item 18; inserting a value shifts
    // the meaning of those behind it.
    c.floats = {1.0f, 150.0f, 20.0f, 14.7f, 40.0f, 20.0f, 0.0f,        40.0f, 20.0f, 40.0f, 20.0f, 0.0f,
                0.0f, 0.0f,   0.0f,  0.0f,  0.0f,  0.0f,  levelPerPsi, 20.0f, 30.0f, 0.0f,  0.0f};
    pump.poller.commState = pump::PumpPoller::commUnknown;
}

// The tables of the type, and the defaults that it brings; a type above the highest acts as the unpolled one.
void CpumpApp::SelectDriveType(u32 p)
{
    Pump& pump = pumps_[p];
    const u8 type = pump.config.bytes[Setting::driveType];
    const pump::DriveTables& tables = pump::driveTables(type);
    switch (type) {
    case DriveType::type0:
    case DriveType::type1:
    case DriveType::type5:
    case DriveType::type8: pump.config.floats[SettingFloat::scale3] = 0.569f; break;
    case DriveType::type7: pump.config.floats[SettingFloat::scale1] = 1.0f; break;
    default: break;
    }
    pump.poller.select(tables);
    // One more than the rows of the request schedule: 12 rows give 13.
    pump.config.bytes[Setting::requestNameCount] = static_cast<u8>(tables.schedule.rowCount + 1);
}

// File numbers count from 1, so pump 0 has \PUMP1.CFG.
std::string CpumpApp::PumpFile(u32 p) const
{
    return MakeAppPath(fmt::format("\\PUMP{}.CFG", p + 1));
}

std::string CpumpApp::EventLogFile(u32 p) const
{
    return MakeAppPath(fmt::format("\\PUMPLOG{}.CFG", p + 1));
}

namespace {

// The length in the header is that of the data alone; ReadPumpFile steps over the header
// separately.
void appendRecord(std::vector<u8>& file, u8 tag, u16 recordVersion, ConstBytes data)
{
    const TaggedRecordHeader head{tag, recordVersion, static_cast<u32>(data.size())};
    const ConstBytes headBytes = bytesOf(head);
    file.insert(file.end(), headBytes.begin(), headBytes.end());
    file.insert(file.end(), data.begin(), data.end());
}

// Works on a std::array, whose sizeof is its contents in bytes; a vector would give the size of
// its handle. A count beyond the array is cut to it.
template <class Array>
ConstBytes firstBytes(const Array& values, size_t bytes)
{
    return ConstBytes(reinterpret_cast<const u8*>(values.data()), std::min(bytes, sizeof values));
}

template <class Array>
Bytes firstBytesOf(Array& values)
{
    return Bytes(reinterpret_cast<u8*>(values.data()), sizeof values);
}

} // namespace

// Returns whether the file was replaced, which RequestStop needs to call the stop orderly.
bool CpumpApp::WritePumpFile(u32 p)
{
    Pump& pump = pumps_[p];
    // The file is written now, so a delayed save that was waiting is no longer due.
    pump.state.saveCountdown = 0;
    const PumpConfigRecord& c = pump.config;
    const CfgHeader3 head{AppType::Pump, version};
    std::vector<u8> file(sizeof head);
    std::memcpy(file.data(), &head, sizeof head);
    appendRecord(file, nameTag, commonRecord, bytesOf(c.name));
    // Must stay ahead of the drive records: the reader compares their type with the drive type
    // held in these bytes.
    appendRecord(file, 100, commonRecord, bytesOf(c.bytes));
    appendRecord(file, 102, commonRecord, bytesOf(c.words));
    appendRecord(file, 104, commonRecord, bytesOf(c.floats));
    appendRecord(file, 105, commonRecord, bytesOf(c.addresses));
    appendRecord(file, 103, commonRecord, bytesOf(c.longs));
    const u8 type = c.bytes[Setting::driveType];
    const PumpDriveBlock& d = pump.drive;
    // Only the first of each pair of arrays, the settings, goes into the file; the second holds
    // values and is not saved.
    for (const DriveRecord& record : driveRecords(type)) {
        const u16 recordVersion = static_cast<u16>(type << 8);
        if (record.tag == 100)
            appendRecord(file, 100, recordVersion, firstBytes(d.bytes[0], record.bytes));
        else if (record.tag == 102)
            appendRecord(file, 102, recordVersion, firstBytes(d.words[0], record.bytes));
        else
            appendRecord(file, 104, recordVersion, firstBytes(d.floats[0], record.bytes));
    }
    // The store is never older than the file, or a start would take back less than it holds.
    KeepStatisticsInBattery();
    return fileReplace(PumpFile(p), file);
}

// True once the header is accepted, even if the records behind it are cut short; false leaves the
// pump at its defaults.
bool CpumpApp::ReadPumpFile(u32 p)
{
    const std::optional<std::vector<u8>> file = fileReadAll(PumpFile(p));
    CfgHeader3 head{};
    if (!file || file->size() < sizeof head)
        return false;
    std::memcpy(&head, file->data(), sizeof head);
    if (head.type != AppType::Pump)
        return false;
    Pump& pump = pumps_[p];
    PumpConfigRecord& c = pump.config;
    // The drive type comes first in the file, so its settings records are told apart by the type they were
    // written for.
    size_t at = sizeof head;
    // `at` never passes the end of the file, so the unsigned subtraction cannot wrap.
    while (file->size() - at >= sizeof(TaggedRecordHeader)) {
        TaggedRecordHeader record{};
        std::memcpy(&record, file->data() + at, sizeof record);
        at += sizeof record;
        // The last record of a cut file may claim more than is left; what is there is still used.
        const size_t available = std::min<size_t>(record.length, file->size() - at);
        const ConstBytes data(file->data() + at, available);
        const auto copy = [&](Bytes into) {
            // The smaller size wins: 20 bytes read into the 31 setting bytes replace the first 20
            // and leave 11 defaults, while a longer record loses its surplus.
            std::memcpy(into.data(), data.data(), std::min(into.size(), data.size()));
        };
        if ((record.version >> 8) == 0xFF) {
            switch (record.tag) {
            case 100: copy(firstBytesOf(c.bytes)); break;
            case 102: copy(firstBytesOf(c.words)); break;
            case 104: copy(firstBytesOf(c.floats)); break;
            case 105: copy(firstBytesOf(c.addresses)); break;
            case 103: copy(firstBytesOf(c.longs)); break;
            default:
                if (record.tag > 254)
                    copy(writableBytesOf(c.name));
                break;
            }
        } else {
            const u8 type = static_cast<u8>(record.version >> 8);
            for (const DriveRecord& expected : driveRecords(type)) {
                // Settings written for another drive type are skipped, since the same items would
                // mean something else for this one.
                if (expected.tag != record.tag || type != c.bytes[Setting::driveType])
                    continue;
                const size_t room = expected.bytes;
                Bytes into = record.tag == 100   ? firstBytesOf(pump.drive.bytes[0])
                             : record.tag == 102 ? firstBytesOf(pump.drive.words[0])
                                                 : firstBytesOf(pump.drive.floats[0]);
                copy(into.first(room));
            }
        }
        // Compared against the remainder rather than by adding first, so a huge length cannot
        // carry `at` beyond the end.
        if (record.length > file->size() - at)
            break;
        at += record.length;
    }
    // A record may fill all 65 characters, so the closing zero is put back.
    c.name.chars[sizeof c.name.chars - 1] = 0;
    return true;
}

void CpumpApp::WriteEventLog(u32 p)
{
    fileReplace(EventLogFile(p), pumps_[p].log.fileImage());
}

void CpumpApp::ReadEventLog(u32 p)
{
    if (const std::optional<std::vector<u8>> file = fileReadAll(EventLogFile(p)))
        pumps_[p].log.readFileImage(*file);
}

// The pump data has its own file, so the main file handed in is not touched.
bool CpumpApp::ReadAppData(File& /*mainFile*/)
{
    File own = fileOpen(MakeAppPath(dataFile));
    PumpAppData data{};
    if (!own || own.read(writableBytesOf(data.head)) < sizeof data.head || data.head.tag != 0)
        return false;
    // A shorter record leaves zeros: with length 1 only the pump count is read, and the event log
    // length of 0 becomes the default in Initialize.
    u8 values[3] = {};
    const size_t wanted = std::min<u32>(data.head.length, 3);
    if (own.read(Bytes(values, wanted)) < wanted)
        return false;
    pumpCount_ = std::min(values[0], mostPumps);
    spare_ = values[1];
    eventLogLength_ = values[2];
    return true;
}

bool CpumpApp::WriteAppData()
{
    PumpAppData data{};
    data.pumpCount = pumpCount_;
    data.spare = spare_;
    data.eventLogLength = eventLogLength_;
    return fileReplace(MakeAppPath(dataFile), bytesOf(data));
}

void CpumpApp::WriteCfg()
{
    // Held over all the files, so that they show one state of the pumps.
    const AppLock lock(*this);
    CcommApp::WriteCfg();
    for (u32 p = 0; p < pumps_.size(); ++p) {
        WriteEventLog(p);
        WritePumpFile(p);
    }
}

void CpumpApp::StartSaveDelay(Pump& pump)
{
    // A running countdown is not restarted, so steady changes cannot put the save off for ever. At
    // least 1, because 0 means that nothing waits.
    if (pump.state.saveCountdown == 0)
        pump.state.saveCountdown = std::max<u16>(pump.config.words[SettingWord::saveDelay], 1);
}

void CpumpApp::SaveWaitingPumps()
{
    for (u32 p = 0; p < pumps_.size(); ++p)
        if (pumps_[p].state.saveCountdown != 0)
            WritePumpFile(p);
}

// Writes every pump, not just those with a waiting save. While the files are being removed it
// writes none, which would bring them back.
void CpumpApp::RequestStop()
{
    if (!FilesAreBeingRemoved()) {
        const AppLock lock(*this);
        // Whole on the flash, the pump files are the newest: what is put in their place while the device is off is
        // what the next start reads.
        bool whole = true;
        for (u32 p = 0; p < pumps_.size(); ++p)
            whole &= WritePumpFile(p);
        if (whole) {
            stoppedInOrder_ = true;
            // Stored once more because each WritePumpFile above filled the store while
            // stoppedInOrder_ was not yet set.
            KeepStatisticsInBattery();
        }
    }
    CcommApp::RequestStop();
}

} // namespace qd
