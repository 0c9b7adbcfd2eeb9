/*
 * Sets up, saves and restores a chromatograph app and ties it to the Modbus host that polls for
 * it. That host is the app's own, or another app's on a shared line, reached through a request
 * file. Settings, polled history and forward records have separate files in the app's folder;
 * `Initialize` loads the settings first, because the protocol and the number of forward records
 * follow from them. The app's lock is given up while the polling app is looked up or written to.
 */
#include "devices/chromatograph/ThermsApp.h"

#include "comm/ModbusHost.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <charconv>
#include <fmt/core.h>

namespace qd {
namespace {

constexpr std::string_view dataFile = "\\Thermsdata.cfg";
constexpr std::string_view historyFile = "\\HVar.DAT";
constexpr std::string_view forwardFilePrefix = "SVar";
constexpr u32 errorLogRecords = 100;

} // namespace

StreamView streamViewOf(std::span<const float, 44> record)
{
    StreamView view{};
    std::copy_n(record.begin(), streamViewSize - 1, view.begin());
    // The last place holds neo-pentane, not the word that would come next in the record.
    view.back() = record[GasComponentCode::neoC5];
    return view;
}

void setChromatographLine(PortSettings& settings, u16 timeoutMs)
{
    settings.baudCode = baudCode9600;
    settings.dataBits = 7;
    settings.parity = static_cast<Parity>(1);
    settings.stopBits = 1;
    settings.lineInterface = LineInterface::Rs485;
    settings.timeoutMs = timeoutMs;
    settings.interruptPriority = PortSettings::usualInterruptPriority;
    settings.threadPriority = PortSettings::usualPriority;
}

CthermsApp::CthermsApp(const AppSetup& setup)
    : CthermsApp(setup, {AppType::ThermsMaster, 3, "Therms", "\\MVar.cfg"}, 0, ProtocolType::ModbusAsciiHost)
{
    // Set here because `Slot()` belongs to the base, which is not yet built when the arguments
    // above are evaluated. The client form keeps 0 in its file name.
    requestFileSlot_ = Slot();
}

CthermsApp::CthermsApp(const AppSetup& setup, const Identity& identity, u8 requestFileSlot,
                       ProtocolType defaultProtocol)
    : CcommApp(setup, identity), requestFileSlot_(requestFileSlot), defaultProtocol_(defaultProtocol),
      errorLog_(AppDir(), "Error.log", errorLogRecords)
{
}

CkroClientApp::CkroClientApp(const AppSetup& setup)
    : CthermsApp(setup, {AppType::KroClient, 1, "KroClient", "\\KroClient.cfg"}, 0, ProtocolType::ModbusTcpClient)
{
}

void CthermsApp::Initialize()
{
    const AppLock lock(*this);
    // The host must exist before the settings are read, since `SetDefaults` writes delays and
    // retries into it.
    UseModbusHost(defaultProtocol_, PollRequest::fetchedFrom({Slot(), ThermsArray::nextRequest, 0}));
    if (!ReadCfg())
        SetDefaults();
    if (portSettings_.threadPriority < PortSettings::mostUrgentPriority)
        portSettings_.threadPriority = PortSettings::usualPriority;
    if (settings_.pollPort.empty())
        settings_.pollPort = noPortName;
    // The app may have moved since the settings were saved, and `IsOwnPolledStream` accepts only
    // its present slot.
    if (settings_.analysisSource == 1)
        std::fill(std::begin(settings_.sourceSlot), std::end(settings_.sourceSlot), Slot());
    // A poll result of 0 means good, so it must not stand here before the first poll.
    poll_[ThermsPoll::lastResult] = PollStatus::noReply;
    GetProtocol()->CreateModbusFolder();
    // The configured type is passed on while the member takes the type of the host built above.
    // `CreateProtocol` compares the two: equal types keep that host, different ones bring a new
    // one.
    CreateProtocol(std::exchange(portSettings_.protocolType, defaultProtocol_));
    // Read once: a later change of the record count must not undo what was polled since the last save.
    if (fileExists(MakeAppPath(historyFile)))
        fileReadFrom(MakeAppPath(historyFile), writableBytesOf(history_));
    else
        fileCreateSized(MakeAppPath(historyFile), sizeof(history_)).close();
    BuildForwardRecords();
}

void CthermsApp::SetDefaults()
{
    settings_ = {};
    // Even places are the upper limits of components, density and heating value, in the order that
    // `limitsOf` reads; the lower ones stay 0.
    settings_.limits[0] = 101.0f;
    settings_.limits[2] = 1.1f;
    settings_.limits[4] = 2000.0f;
    settings_.deviceAddress = 1;
    settings_.analysisSource = 1;
    settings_.statusReadEnabled = settings_.valueReadEnabled = settings_.secondReadEnabled = 1;
    settings_.acknowledgeEnabled = settings_.extraBlockEnabled = 1;

    portSettings_.name = GetType() == AppType::KroClient ? "Kro Client" : "Therms Mstr";
    portSettings_.protocolType = defaultProtocol_;
    setChromatographLine(portSettings_, 3000);
    if (const auto host = GetProtocolAs<CmbhProtocol>()) {
        // Two retries; each 32-bit value is one register, as the chromatograph's maps count them.
        host->settings = {};
        host->settings.delays = {.keyMs = 10, .unkeyMs = 10};
        host->settings.retries = 2;
    }
}

void CthermsApp::CreateProtocol(ProtocolType type)
{
    // `Initialize` calls this with the lock already held, so the lock has to nest.
    const AppLock lock(*this);
    const bool host = isSerialHost(type) || type == ProtocolType::ModbusTcpClient;
    if (!host) {
        // With any other type the app has no protocol object, and its polling is left to a host on
        // another port.
        SetProtocol(type, nullptr);
        return;
    }
    if (type != portSettings_.protocolType || !GetProtocol())
        UseModbusHost(type, PollRequest::fetchedFrom({Slot(), ThermsArray::nextRequest, 0}));
    // The folder is made before the thread is started, so the host finds it when it begins to
    // work.
    GetProtocol()->CreateModbusFolder();
    GetProtocol()->EnsureThread();
}

bool CthermsApp::ReadAppData(File& mainFile)
{
    // Older layouts keep the block in the main file. A short block leaves the rest 0.
    constexpr u32 offsetInMainFile = 231;
    constexpr size_t shortest = 186;
    settings_ = {};
    const Bytes block = writableBytesOf(settings_);
    File own = fileOpen(MakeAppPath(dataFile));
    // A block of 186 bytes or more is accepted, which lets a shorter, older one load with its
    // missing fields at 0.
    if (own && own.read(block) >= shortest)
        return true;
    // Clears what a too short read has left, so that the two sources do not mix.
    settings_ = {};
    return mainFile.readAt(offsetInMainFile, block) >= shortest;
}

// Written whether or not the app has a protocol of its own: with none it is still polled from outside.
bool CthermsApp::WriteAppData()
{
    return fileReplace(MakeAppPath(dataFile), bytesOf(settings_));
}

void CthermsApp::WriteCfg()
{
    const AppLock lock(*this);
    CcommApp::WriteCfg();
}

std::string CthermsApp::GetName()
{
    return GetNameFrom(settings_.name);
}

bool CthermsApp::SetName(std::string_view name)
{
    return SetNameIn(settings_.name, name);
}

std::string CthermsApp::GetStation()
{
    return GetStationFrom(settings_.station);
}

bool CthermsApp::SetStation(std::string_view station)
{
    return SetStationIn(settings_.station, station);
}

bool CthermsApp::DeleteAppDir()
{
    // The request file may lie in another app's folder, which deleting this app's own folder would
    // not reach.
    RequestFile().withdraw();
    CcommApp::DeleteAppDir();
    return true;
}

HostRequestFile CthermsApp::RequestFile() const
{
    return {*this, "THERMSIFC", ThermsArray::nextRequest, requestFileSlot_};
}

std::string CthermsApp::ForwardFile(u32 i) const
{
    // Record 7 gives "\SVar07.cfg". The remainder keeps the number to two digits, so names are
    // distinct only below 100.
    return MakeAppPath(fmt::format("\\{}{:02}.cfg", forwardFilePrefix, i % 100));
}

void CthermsApp::BuildForwardRecords()
{
    const u32 count = std::min<u32>(settings_.forwardCount, mostForwardRecords);
    // Starts afresh, so streams still waiting to be forwarded are forgotten.
    forwards_.assign(count, ForwardRecord{});
    for (const FileInfo& file : findFilesIn(AppDir())) {
        u32 number = 0;
        const std::string_view name = file.name;
        if (file.isDirectory() || !name.starts_with(forwardFilePrefix))
            continue;
        const auto digits = name.substr(forwardFilePrefix.size());
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Deletes the files of records beyond the count: with three records, "SVar03.cfg" goes and
        // "SVar02.cfg" stays. A name with no digits after the prefix is left alone.
        if (parsed.ptr != digits.data() && number >= count)
            fileDelete(MakeAppPath("\\" + file.name));
    }
    for (u32 i = 0; i < count; ++i) {
        // The first four bytes hold the stream mask, the enable flag and the address. For a new
        // file they stay 0, and a mask of 0 matches no stream in `FlagForwardRecords`.
        u8 stored[4] = {};
        if (fileExists(ForwardFile(i)))
            fileReadFrom(ForwardFile(i), stored);
        else
            fileCreateSized(ForwardFile(i), forwardFileSize).close();
        forwards_[i].streamMask = load<u16>(ConstBytes(stored, 2));
        forwards_[i].enable = stored[2];
        forwards_[i].address = stored[3];
    }
    forwardIndex_ = 0;
    WriteCfg();
}

// A missing file is created whole, and the field is written into it at once.
void CthermsApp::WriteForwardField(u32 i, u32 offset, ConstBytes bytes)
{
    if (!fileExists(ForwardFile(i)))
        fileCreateSized(ForwardFile(i), forwardFileSize).close();
    fileWriteTo(ForwardFile(i), bytes, offset);
}

void CthermsApp::WriteHistory()
{
    // Made again if it has gone missing; the whole block is then written, so the file matches
    // memory after each call.
    if (!fileExists(MakeAppPath(historyFile)))
        fileCreateSized(MakeAppPath(historyFile), sizeof(history_)).close();
    fileWriteTo(MakeAppPath(historyFile), bytesOf(history_));
}

void CthermsApp::ChangePollPort(RegText name)
{
    const bool hosted = [&] {
        // `moveTo` looks through other apps and requires that no app's lock is held. The caller
        // holds this one, and other threads may change the app's data until the lambda returns.
        const AppUnlock unlock(*this);
        return RequestFile().moveTo(name);
    }();
    // The setting names a port only if the file was really placed there; otherwise it falls back
    // to "None".
    settings_.pollPort = hosted ? name.view() : noPortName;
}

void CthermsApp::CountPollResult(u8 result)
{
    constexpr u32 good = 2, failed = 3;
    poll_[ThermsPoll::lastResult] = result;
    const u32 which = result == PollStatus::success ? good : failed;
    // Count and port name are copied while the lock is held, because both may change once it is
    // released.
    const u32 count = ++pollTimes_[which];
    const std::string port(settings_.pollPort.view());

    // The polling app shows our count among its own; it is asked without our lock, as every app is.
    const AppUnlock unlock(*this);
    const u8 host = findCommAppUsingPort(port);
    // Slot 0 counts as no polling app, and an app that polls for itself needs no copy of the
    // count.
    if (host == 0 || host == Slot() || !isSerialHost(static_cast<ProtocolType>(regU8(CommRegister::protocol.in(host)))))
        return;
    const auto counter = result == PollStatus::success ? CommCounter::GoodPolls : CommCounter::FailedPolls;
    // Writes the total, not a step of one, so a write that was missed is made good by the next.
    writeRegU32(CommRegister::counters.next(static_cast<u16>(counter)).in(host), count);
}

void CthermsApp::ResetData()
{
    const AppLock lock(*this);
    // Only analyses taken from local analysers are cleared; with another source the polled history
    // stays.
    if (settings_.analysisSource != 0)
        return;
    history_.currentStream = 0;
    history_.status[ThermsWord::stream] = history_.status[ThermsWord::valid] = 0;
    working_ = {};
    std::ranges::fill(history_.analysisTime, 0);
    std::ranges::fill(history_.reserved300, 0);
    for (auto& record : history_.records)
        std::ranges::fill(record, 0.0f);
    // Saved at once, or `Initialize` would bring the old analyses back from the file.
    WriteHistory();
    WriteCfg();
}

} // namespace qd
