/*
 * Runs a Modbus slave that collects a 44-word analysis in array 100 and, once the time word is
 * written, copies it into the view of the stream that the record names. Startup reads the settings
 * or sets defaults, loads the saved views, creates the slave and then gives it a register map. The
 * register table routes writes to the input array through ReceiveWord, which updates the main file
 * and, on the last word, lets CompleteRecord update the view, its file and the data file.
 */
#include "devices/chromatograph/ThermsSlaveApp.h"

#include "comm/ModbusSlave.h"
#include "comm/modbus/ModbusMap.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <cmath>
#include <fmt/core.h>

namespace qd {
namespace {

constexpr std::string_view dataFile = "\\ThermsSlvdata.cfg";
constexpr std::string_view mapFile = "\\TSLV2001.MRM";
/// Older layouts keep a copy of the data block in the main file, from here on.
constexpr u32 dataInMainFile = 239;
constexpr u32 oldMainFileSize = dataInMainFile + sizeof(ThermsSlaveData);
constexpr u16 firstInputRegister = 2001;
constexpr u8 inputArray = 100;
constexpr u8 viewArray = 251; ///< of stream 1, then 2 to 4
constexpr u32 recordWords = 44;
constexpr u32 recordStream = 42;
constexpr u32 recordTime = 43;

bool isSlave(ProtocolType type)
{
    return type == ProtocolType::ModbusAsciiSlave || type == ProtocolType::ModbusRtuSlave ||
           type == ProtocolType::ModbusTcpServer;
}

} // namespace

CthermsSlvApp::CthermsSlvApp(const AppSetup& setup)
    : CcommApp(setup, {AppType::ThermsSlave, 1, "ThermsSlave", "\\Slave.cfg"})
{
}

void CthermsSlvApp::Initialize()
{
    const AppLock lock(*this);
    // SetDefaults reaches the slave's settings through the protocol object, so one has to exist
    // before it runs.
    UseModbusSlave(ProtocolType::ModbusAsciiSlave);
    const bool stored = ReadCfg();
    if (!stored)
        SetDefaults();
    if (portSettings_.threadPriority < PortSettings::mostUrgentPriority)
        portSettings_.threadPriority = PortSettings::usualPriority;
    LoadStreamFiles();
    // The exchange hands over the stored type and leaves ASCII, the type of the slave made above,
    // in the settings. CreateProtocol compares the two: a stored TCP server replaces that slave,
    // while a stored ASCII type keeps it with the settings it already has.
    CreateProtocol(std::exchange(portSettings_.protocolType, ProtocolType::ModbusAsciiSlave));
    if (!stored)
        WriteCfg();
    // Has to follow CreateProtocol, which for a slave type makes the folder that the map goes
    // into.
    WriteRegisterMap();
}

void CthermsSlvApp::SetDefaults()
{
    portSettings_.protocolType = ProtocolType::ModbusAsciiSlave;
    setChromatographLine(portSettings_, 500);
    if (const auto slave = GetProtocolAs<CmbsProtocol>()) {
        // Each 32-bit value one register, as masters send their records.
        slave->settings = {};
        slave->settings.delays = {.keyMs = 10, .unkeyMs = 10};
        slave->settings.receiveTimeoutMs = 1000;
    }
}

void CthermsSlvApp::CreateProtocol(ProtocolType type)
{
    const AppLock lock(*this);
    if (!isSlave(type)) {
        SetProtocol(type, nullptr);
        return;
    }
    if (type != portSettings_.protocolType || !GetProtocol())
        UseModbusSlave(type);
    GetProtocol()->CreateModbusFolder();
    GetProtocol()->EnsureThread();
}

bool CthermsSlvApp::ReadAppData(File& mainFile)
{
    // Any length of the block will do; what is missing stays 0.
    File own = fileOpen(MakeAppPath(dataFile));
    // A data file that opens is the only source, however short it is; the copy in the main file
    // counts only without one.
    if (own)
        own.read(writableBytesOf(data_));
    else
        mainFile.readAt(dataInMainFile, writableBytesOf(data_));
    return true;
}

bool CthermsSlvApp::WriteAppData()
{
    return fileReplace(MakeAppPath(dataFile), bytesOf(data_));
}

std::string CthermsSlvApp::GetName()
{
    return GetNameFrom(data_.name);
}

bool CthermsSlvApp::SetName(std::string_view name)
{
    return SetNameIn(data_.name, name);
}

std::string CthermsSlvApp::GetStation()
{
    return GetStationFrom(data_.station);
}

bool CthermsSlvApp::SetStation(std::string_view station)
{
    return SetStationIn(data_.station, station);
}

bool CthermsSlvApp::DeleteAppDir()
{
    CcommApp::DeleteAppDir();
    return true;
}

std::string CthermsSlvApp::StreamFile(u32 k) const
{
    // k counts from 0, so stream 1 is kept in "\Stream0".
    return MakeAppPath(fmt::format("\\Stream{}", k));
}

void CthermsSlvApp::LoadStreamFiles()
{
    // A stream without a file gets one of full size, and its view stays all zero until a record
    // arrives.
    for (u32 k = 0; k < chromatographStreams; ++k)
        if (fileExists(StreamFile(k)))
            fileReadFrom(StreamFile(k), writableBytesOf(views_[k]));
        else
            fileCreateSized(StreamFile(k), sizeof(StreamView)).close();
}

// A folder that holds maps of its own is left as it is: the slave answers those.
void CthermsSlvApp::WriteRegisterMap()
{
    const std::string folder = ModbusFolder();
    const auto files = findFilesIn(folder);
    if (std::ranges::any_of(files, [](const FileInfo& file) { return !file.isDirectory(); }))
        return;
    // Register 2001 + i leads to item i of array 100: 2001 to 100.0, and 2044 to 100.43, the time
    // word whose write completes a record.
    ModbusMap map{MapDataType::Float, firstInputRegister, {}};
    for (u16 i = 0; i < recordWords; ++i)
        map.entries.push_back({Slot(), inputArray, i});
    writeMapFile(folder + std::string(mapFile), map);
}

void CthermsSlvApp::StoreInputInCfg(u32 i)
{
    const std::string path = GetCfgPath();
    // Input words lie four bytes apart from offset 239: word 43 is at 411 and needs a file of at
    // least 415 bytes. A shorter existing file is not extended.
    const u32 offset = dataInMainFile + 4 * i;
    if (!fileExists(path))
        fileCreateSized(path, oldMainFileSize).close();
    else if (fileSizeOf(path) < offset + 4)
        return;
    fileWriteTo(path, bytesOf(data_.input[i]), offset);
}

void CthermsSlvApp::ReceiveWord(u32 i, float value)
{
    // The value must be in place before CompleteRecord reads the whole array. Words are not
    // cleared between records, so one that the master leaves out keeps its earlier value.
    data_.input[i] = value;
    StoreInputInCfg(i);
    if (i == recordTime)
        CompleteRecord();
}

// A record with a word that is no number is kept in the input registers, but nobody takes it for an analysis.
void CthermsSlvApp::CompleteRecord()
{
    const std::span<const float, recordWords> record(data_.input);
    if (!std::ranges::all_of(record, [](float word) { return std::isfinite(word); }))
        return;
    const float streamWord = record[recordStream];
    // Tested as a float before the cast, since converting a value outside the range of u32 is
    // undefined. With four streams, 4.9 passes, is cut to 4 and gives k = 3, while 0.9 and 5 are
    // refused.
    if (!(streamWord >= 1 && streamWord < chromatographStreams + 1))
        return;
    const u32 k = static_cast<u32>(streamWord) - 1;
    ++counts_[k];
    views_[k] = streamViewOf(record);
    if (!fileExists(StreamFile(k)))
        fileCreateSized(StreamFile(k), sizeof(StreamView)).close();
    fileWriteTo(StreamFile(k), bytesOf(views_[k]));
    // On this path the data file takes only accepted records; the words of an unfinished one reach
    // just the main file.
    WriteAppData();
}

std::optional<std::string> CthermsSlvApp::InputTimeText() const
{
    const float time = data_.input[recordTime];
    // A time that is not finite or not positive is shown as second 0; NaN or infinity has no
    // defined integer value to cast to.
    const DateRecord d = secondsToDate(std::isfinite(time) && time > 0 ? static_cast<LocalSeconds>(time) : 0);
    return fmt::format("{:02}/{:02}/{:02} {:02}:{:02}:{:02}", d.month, d.day, d.year % 100, d.hour, d.minute, d.second);
}

// Nested in the class so that it may take pointers to its private members.
struct CthermsSlvApp::Tables {
    // clang-format off
    static std::vector<RegisterArray> Arrays()
    {
        std::vector<RegisterArray> arrays{
            registerColumn<float>(inputArray, regs(0, recordWords, "Analysis as a master sent it")
                .at(place(&CthermsSlvApp::data_)[&ThermsSlaveData::input].each())
                .writes(&CthermsSlvApp::ReceiveWord)),
            registerColumn<RegText>(101, reg(0, "Analysis time").reads(&CthermsSlvApp::InputTimeText)),
            registerColumn<u32>(102, regs(0, chromatographStreams, "Analyses received, of stream 1 to 4",
                place(&CthermsSlvApp::counts_).each())),
        };
        // Arrays 251 to 254, one for each stream. They are read-only because a view is replaced as
        // a whole, together with its file.
        for (u8 k = 0; k < chromatographStreams; ++k)
            arrays.push_back(registerColumn<float>(viewArray + k,
                regs(0, streamViewSize, fmt::format("Analysis of stream {}, by component", k + 1),
                    place(&CthermsSlvApp::views_)[k].each()).readOnly()));
        return arrays;
    }
    // clang-format on
};

const RegisterMap& CthermsSlvApp::Registers() const
{
    // Built on the first call and shared by all instances, which works because the entries name
    // members, not addresses within one object.
    static const RegisterMap map(CcommApp::Registers(), Tables::Arrays());
    return map;
}

} // namespace qd
