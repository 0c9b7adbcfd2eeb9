#include "devices/tank/TankApp.h"

#include "comm/GaugeProtocol.h"
#include "devices/tank/TankRegisters.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <charconv>
#include <fmt/core.h>

namespace qd {

using namespace tank;

namespace {

constexpr u16 version = 3;
constexpr std::string_view blockFile = "\\tankData.cfg";
constexpr std::string_view tankFilePrefix = "DKTV";
/// A block this short holds no count of tanks.
constexpr size_t shortestBlock = 34;

/// The tank of a name that begins with the prefix and a number; none for any other name.
std::optional<u32> tankOfFileName(std::string_view name)
{
    if (name.size() < tankFilePrefix.size() || !std::equal(tankFilePrefix.begin(), tankFilePrefix.end(), name.begin(),
                                                           [](char a, char b) { return a == std::toupper(b); }))
        return std::nullopt;
    u32 number = 0;
    const std::string_view digits = name.substr(tankFilePrefix.size());
    return std::from_chars(digits.begin(), digits.end(), number).ec == std::errc() ? std::optional(number)
                                                                                   : std::nullopt;
}

/// Creates the file zero-filled at its full size unless it is there. True when it was there to read.
bool ensureFile(const std::string& path, u32 size)
{
    if (fileExists(path))
        return true;
    fileReplace(path, std::vector<u8>(size));
    return false;
}

} // namespace

CtankApp::CtankApp(const AppSetup& setup) : CcommApp(setup, {AppType::TankGauge, version, "Level", "\\Master.cfg"}) {}

// The data files are written as the readings change: when none of those writes failed, they are the newest, and what
// is put in their place while the device is off is what the next start reads.
CtankApp::~CtankApp()
{
    if (!FilesAreBeingRemoved() && !readingsUnwritten_)
        kept_.clear();
}

void CtankApp::Initialize()
{
    SetProtocol(ProtocolType::TankGauge, std::make_shared<CthProtocol>(*this));
    // The tanks keep a file of their own: a main file that is lost takes the port's settings with it, not the tanks.
    if (!ReadCfg()) {
        SetDefaultPortSettings();
        File none;
        ReadAppData(none);
    }
    portSettings_.protocolType = ProtocolType::TankGauge;
    if (portSettings_.threadPriority < PortSettings::mostUrgentPriority)
        portSettings_.threadPriority = PortSettings::usualPriority;
    GetProtocol()->CreateModbusFolder();
    InitTanks();
    TakeBackReadings();
    CcommApp::CreateProtocol(ProtocolType::TankGauge);
}

void CtankApp::SetDefaultPortSettings()
{
    constexpr u16 gaugeTimeoutMs = 5000;
    constexpr u16 keyDelayMs = 10;
    portSettings_.name = "Depth Keeper";
    setSerialDefaults(portSettings_, {.dataBits = 7, .parity = Parity::Even, .timeoutMs = gaugeTimeoutMs});
    GaugeSettings& gauge = GetProtocolAs<CthProtocol>()->settings;
    gauge.delays = {.keyMs = keyDelayMs, .unkeyMs = keyDelayMs};
    gauge.folder = "";
}

void CtankApp::CreateProtocol(ProtocolType)
{
    CcommApp::CreateProtocol(ProtocolType::TankGauge);
}

bool CtankApp::ReadAppData(File&)
{
    block_ = {};
    const bool read = fileReadFrom(MakeAppPath(blockFile), writableBytesOf(block_)) >= shortestBlock;
    block_.tankCount = static_cast<u16>(std::min<u32>(block_.tankCount, mostTanks));
    return read;
}

bool CtankApp::WriteAppData()
{
    return fileReplace(MakeAppPath(blockFile), bytesOf(block_));
}

std::string CtankApp::GetStation()
{
    const AppLock lock(*this);
    return std::string(block_.station.view());
}

bool CtankApp::SetStation(std::string_view station)
{
    constexpr size_t kept = 31;
    const AppLock lock(*this);
    block_.station = station.substr(0, kept);
    WriteCfg();
    return true;
}

// ---- Tanks and their files

std::string CtankApp::TankFile(u32 t, std::string_view extension) const
{
    return MakeAppPath(fmt::format("\\{}{:03}.{}", tankFilePrefix, t, extension));
}

void CtankApp::InitTanks()
{
    tanks_.assign(block_.tankCount, {});
    if (!tanks_.empty())
        tanks_[0].lastPollGood = 1;
    lastGoodLevels_.assign(tanks_.size(), {});
    tankFilesWereThere_ = true;
    for (u32 t = 0; t < TankCount(); ++t)
        tankFilesWereThere_ &= LoadTank(t);
    DeleteSurplusFiles();
    for (u32 t = 0; t < TankCount(); ++t)
        WriteRequestFile(t);
    WriteCfg();
}

bool CtankApp::LoadTank(u32 t)
{
    const Bytes bytes = writableBytesOf(tanks_[t]);
    bool read = true;
    if (const std::string settings = TankFile(t, "cfg"); ensureFile(settings, settingsSize))
        fileReadFrom(settings, bytes.first(settingsSize));
    else
        read = false;
    if (const std::string data = TankFile(t, "dat"); ensureFile(data, dataSize))
        fileReadFrom(data, bytes.subspan(settingsSize));
    else
        read = false;
    Record& tank = tanks_[t];
    tank.strapPointCount = static_cast<u8>(std::min<u32>(tank.strapPointCount, mostStrapPoints));
    CutBackStrapPoints(t);
    lastGoodLevels_[t] = {tank.level[0], tank.level[1]};
    return read;
}

void CtankApp::DeleteSurplusFiles()
{
    for (const std::string& folder : {MakeAppPath(""), ModbusFolder()})
        for (const FileInfo& entry : findFilesIn(folder)) {
            const auto t = tankOfFileName(entry.name);
            if (!entry.isDirectory() && !entry.name.starts_with('.') && t && *t >= TankCount())
                fileDelete(joinPath(folder, entry.name));
        }
}

// The gauge's address is read from the tank's register at each poll, and the status comes last, so that the app
// works out the volumes once the rest has arrived. An error code 2 takes the gauge's warning.
void CtankApp::WriteRequestFile(u32 t) const
{
    const auto mine = [this](AppRegister at) { return at.in(Slot()); };
    const AppRegister address = TankRegister::gaugeAddress.next(TankRegister::gaugeBytesPerTank * t);
    const AppRegister level = TankRegister::level.next(TankRegister::readingsPerTank * t);
    const AppRegister errors = TankRegister::errorCode.next(TankRegister::errorCodesPerTank * t);
    GaugeRequest request{.addressSource = mine(address),
                         .intervalSeconds = std::max<u32>(tanks_[t].dutyCycle, 1),
                         .triggerKind = TriggerKind::Interval,
                         .targets = {.address = mine(address),
                                     .status = mine(TankRegister::pollStatus.next(TankRegister::pollBytesPerTank * t)),
                                     .level1 = mine(level),
                                     .level2 = mine(level.next(1)),
                                     .temperature = mine(level.next(2)),
                                     .error = mine(errors),
                                     .warning = mine(errors.next(1)),
                                     .time = mine(TankRegister::readAt.next(t))}};
    const std::string path = joinPath(ModbusFolder(), fmt::format("{}{:03}.TRB", tankFilePrefix, t));
    const auto stored = fileReadAll(path);
    if (!stored || *stored != std::vector<u8>(bytesOf(request).begin(), bytesOf(request).end()))
        writeGaugeRequestFile(path, request);
}

void CtankApp::SaveTankBytes(u32 t, u32 offset, u32 size) const
{
    const ConstBytes bytes = bytesOf(tanks_[t]).subspan(offset, size);
    const bool inSettings = offset < settingsSize;
    const std::string path = TankFile(t, inSettings ? "cfg" : "dat");
    ensureFile(path, inSettings ? settingsSize : dataSize);
    const bool written = fileWriteTo(path, bytes, inSettings ? offset : offset - settingsSize) == bytes.size();
    if (!inSettings) {
        readingsUnwritten_ |= !written;
        KeepReadings();
    }
}

// Tanks whose files were not all there, as after a cold start, continue nothing.
void CtankApp::TakeBackReadings()
{
    if (!tankFilesWereThere_) {
        kept_.clear();
        return;
    }
    std::vector<Bytes> readings;
    for (Record& tank : tanks_)
        readings.push_back(writableBytesOf(tank).subspan(settingsSize));
    if (!kept_.takeBack(readings))
        return;
    for (u32 t = 0; t < TankCount(); ++t) {
        lastGoodLevels_[t] = {tanks_[t].level[0], tanks_[t].level[1]};
        SaveTankBytes(t, settingsSize, dataSize);
    }
}

void CtankApp::KeepReadings() const
{
    for (const Record& tank : tanks_)
        kept_.add(bytesOf(tank).subspan(settingsSize));
    kept_.keepAdded();
}

void CtankApp::SetTankCount(u32 count)
{
    block_.tankCount = static_cast<u16>(std::min(count, mostTanks));
    InitTanks();
}

bool CtankApp::CutBackStrapPoints(u32 t)
{
    Record& tank = tanks_[t];
    const u8 count = static_cast<u8>(pointsBeforeZeroHeight(tank.strapPoints, tank.strapPointCount));
    return std::exchange(tank.strapPointCount, count) != count;
}

float CtankApp::LevelToVolume(u32 t, float level)
{
    const AppLock lock(*this);
    const Record* const tank = Tank(t);
    return tank ? VolumeOf(*tank, level) : 0.0f;
}

float levelToVolumeOfFirstTankApp(u32 t, float level)
{
    const auto app = getAppAs<CtankApp>(findAppOfType(AppType::TankGauge));
    return app ? app->LevelToVolume(t, level) : 0.0f;
}

void addTankApps(AppCatalog& catalog)
{
    catalog.add<CtankApp>(AppType::TankGauge);
}

} // namespace qd
