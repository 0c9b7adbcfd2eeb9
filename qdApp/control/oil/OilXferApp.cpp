#include "control/oil/OilXferApp.h"

#include "framework/AppCatalog.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {

using namespace oil;

namespace {

constexpr u16 firstVersion = 1;
constexpr u16 periodicMinutes = 5;

std::string tankFile(u32 tank)
{
    return fmt::format("Tank-{}.cfg", tank);
}

u8 validCount(u8 count)
{
    return std::clamp<u8>(count, 1, mostTanks);
}

constexpr DetectionProfile defaultProfiles[4] = {
    {3.0f, 6.0f, 1.0f, 50.0f, 0.2f, 5.0f, 5.0f},
    {6.0f, 5.0f, 2.0f, 50.0f, 0.2f, 7.0f, 10.0f},
    {9.0f, 4.5f, 7.0f, 50.0f, 0.2f, 10.0f, 20.0f},
    {3.0f, 6.0f, 1.0f, 50.0f, 0.2f, 5.0f, 5.0f},
};

Tank newTank()
{
    Tank tank{};
    tank.product = "OIL";
    tank.tankNumber = 1;
    tank.fixedGravityTemperature = 1;
    tank.temperature = 25.0f;
    tank.gravityReading = 60.0f;
    tank.bswValue = 40.0f;
    tank.levelDropLimit = 1.0f;
    tank.gravityTemperature = 60.0f;
    tank.highPercent = 90.0f;
    tank.highHighPercent = 95.0f;
    tank.alarmResetPercent = 88.0f;
    tank.spikeLimit = 12.0f;
    tank.offTimeLimit = 360;
    tank.logPeriod = 60;
    tank.settleMinutes = 5;
    std::ranges::copy(defaultProfiles, tank.profiles);
    return tank;
}

/// A tank that comes back, or is added again, starts idle and without histories.
void restartTransfer(Tank& tank)
{
    tank.state = TransferState::Idle;
    tank.transferOpen = tank.wasOpen = tank.historiesReady = 0;
}

bool transferIsOpen(const Tank& tank)
{
    return tank.transferOpen && (tank.state == TransferState::Transfer || tank.state == TransferState::Settling);
}

/// After a start, a load-out that was open goes on, with its opening level, volumes, start time and samples: its
/// ticket covers all of it, what fell while the device was off too. The histories, which no file holds, start again
/// from the level read next; anything short of an open transfer starts again idle.
void resumeTransfer(Tank& tank)
{
    if (transferIsOpen(tank))
        tank.historiesReady = 0;
    else
        restartTransfer(tank);
}

} // namespace

void oil::clearTransferInputs(TankRecord& tank)
{
    for (u32 input = firstTransferInput; input < std::size(tank.commonInputs); ++input)
        tank.commonInputs[input] = 0;
}

CoilxferApp::CoilxferApp(const AppSetup& setup, OilTransferLinks links) : CqdApp(setup), links_(std::move(links))
{
    SetUp(AppType::OilTransfer);
    const bool hadSettings = LoadCfgBlock(ConfigFile(), writableBytesOf(settings_));
    if (!hadSettings) {
        settings_ = {};
        settings_.tankCount = 1;
        settingsChanged_ = true;
    }
    // Only records that were all there continue what the battery kept.
    if (LoadTanks(settings_.tankCount) && hadSettings)
        TakeBackKept();
    else
        kept_.clear();
    if (settingsChanged_)
        WriteCfg();
    JoinSharedThread("Oil Transfer", ThreadPriority(),
                     [](const AppGroup& apps) { apps.forEach<CoilxferApp>(&CoilxferApp::Scan); });
}

CoilxferApp::~CoilxferApp()
{
    if (FilesAreBeingRemoved())
        return;
    // The counts change no record's file until something else does: every file is written, and whole on the flash
    // they are the newest, so that what is put in their place while the device is off is what the next start reads.
    const AppLock lock(*this);
    for (u32 tank = 0; tank < tanks_.size(); ++tank)
        WriteTankFile(tank);
    if (settingsChanged_)
        WriteCfg();
    if (!settingsChanged_ && std::ranges::none_of(tanks_, [](const Tank& tank) { return tank.changed; }))
        kept_.clear();
}

void CoilxferApp::WriteCfg()
{
    const AppLock lock(*this);
    settingsChanged_ = !SaveCfgBlock(ConfigFile(), bytesOf(settings_));
}

void CoilxferApp::SaveToCold()
{
    {
        const AppLock lock(*this);
        for (u32 tank = 0; tank < tanks_.size(); ++tank)
            WriteTankFile(tank);
    }
    WriteCfg();
    saveToCold(AppDir(), "*.cfg");
}

bool CoilxferApp::ReadTankFile(u32 tank, Tank& record) const
{
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(tankFile(tank)), header);
    if (!file || header.version < firstVersion)
        return false;
    // A file of the first version holds the record up to the production figures; the rest starts at 0.
    const size_t size = header.version == firstVersion ? firstVersionTankBytes : storedTankBytes;
    std::vector<u8> stored(size);
    if (file.read(stored) != size)
        return false;
    record = Tank{};
    copyBytes(writableBytesOf(static_cast<TankRecord&>(record)), stored);
    record.changed = header.version == firstVersion;
    return true;
}

void CoilxferApp::WriteTankFile(u32 tank)
{
    Tank& record = tanks_[tank];
    const bool saved = SaveCfgBlock(tankFile(tank), bytesOf(static_cast<const TankRecord&>(record)));
    record.changed = !saved;
}

bool CoilxferApp::LoadTanks(u8 count)
{
    bool allRead = true;
    tanks_.assign(validCount(count), Tank{});
    for (u32 tank = 0; tank < tanks_.size(); ++tank) {
        if (!ReadTankFile(tank, tanks_[tank])) {
            tanks_[tank] = newTank();
            allRead = false;
        }
        resumeTransfer(tanks_[tank]);
    }
    ResumeTransferInputs();
    for (u32 tank = 0; tank < tanks_.size(); ++tank)
        WriteTankFile(tank);
    area_ = {};
    area_.periodicInterval = periodicMinutes;
    return allRead;
}

// The same count changes nothing, and a new one keeps the tanks that remain as they are, with their transfers and
// histories: a load-out under way is still ticketed.
void CoilxferApp::SetTankCount(u8 count)
{
    count = validCount(count);
    if (count == tanks_.size())
        return;
    for (u32 tank = 0; tank < tanks_.size(); ++tank)
        WriteTankFile(tank);
    const size_t kept = std::min<size_t>(count, tanks_.size());
    tanks_.resize(count);
    for (u32 tank = static_cast<u32>(kept); tank < count; ++tank) {
        if (!ReadTankFile(tank, tanks_[tank]))
            tanks_[tank] = newTank();
        restartTransfer(tanks_[tank]);
        WriteTankFile(tank);
    }
    settings_.tankCount = count;
    settingsChanged_ = true;
    if (!scanned_)
        WriteCfg();
}

// What the battery kept is the newest of each record. A transfer goes on as after any load, and the day from the
// volumes that opened it, or its production would lose what the tank took in before the cut.
void CoilxferApp::TakeBackKept()
{
    std::vector<Bytes> records;
    for (Tank& tank : tanks_)
        records.push_back(writableBytesOf(static_cast<TankRecord&>(tank)));
    if (!kept_.takeBack(records))
        return;
    for (Tank& tank : tanks_) {
        resumeTransfer(tank);
        tank.changed = true;
        tank.dayGoesOn = true;
    }
    ResumeTransferInputs();
}

// The common inputs of a ticket, which tank 0 holds, belong to the transfers under way: they stay until the last of
// them is ticketed.
void CoilxferApp::ResumeTransferInputs()
{
    transferStarted_ = std::ranges::any_of(tanks_, transferIsOpen);
    if (!transferStarted_)
        for (Tank& tank : tanks_)
            clearTransferInputs(tank);
}

void CoilxferApp::KeepInBattery()
{
    for (const Tank& tank : tanks_)
        kept_.add(bytesOf(static_cast<const TankRecord&>(tank)));
    kept_.keepAdded();
}

void CoilxferApp::MarkChanged(u32 tank)
{
    if (Tank* const record = TankAt(tank)) {
        record->changed = 1;
        // Until the first scan, which saves, a setting is saved at once.
        if (!scanned_)
            WriteTankFile(tank);
    }
}

bool CoilxferApp::SaveUnsaved()
{
    SaveChanged();
    const AppLock lock(*this);
    return FilesAreBeingRemoved() ||
           (!settingsChanged_ && std::ranges::none_of(tanks_, [](const Tank& tank) { return tank.changed != 0; }));
}

void CoilxferApp::SaveChanged()
{
    const AppLock lock(*this);
    // The store is never older than the files, or a start would take back less than they hold.
    KeepInBattery();
    for (u32 tank = 0; tank < tanks_.size(); ++tank)
        if (tanks_[tank].changed)
            WriteTankFile(tank);
    if (settingsChanged_)
        WriteCfg();
}

void addOilTransferApps(AppCatalog& catalog)
{
    connectOilTransfer(catalog, {});
}

void connectOilTransfer(AppCatalog& catalog, OilTransferLinks links)
{
    catalog.makers[AppType::OilTransfer] = [links = std::move(links)](const AppSetup& setup) {
        return AppCatalog::make<CoilxferApp>(setup, links);
    };
}

} // namespace qd
