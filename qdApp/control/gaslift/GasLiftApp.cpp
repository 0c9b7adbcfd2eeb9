/*
 * Sets up a gas lift app, keeps its settings and log in files, and links it to the apps in its
 * chosen slots. Construction fills in defaults, derives addresses from them and then lets the
 * settings file overwrite the lot, so the order inside `InitDefaults` matters. The link methods
 * turn a slot number into register addresses: those in `config_` are saved with the settings,
 * those in `links_` live in memory only. Passes run on a thread shared by the gas lifts, under the
 * app's lock.
 */
#include "control/gaslift/GasLiftApp.h"

#include "control/Turner.h"
#include "control/plunger/PlungerRegisters.h"
#include "control/shutdown/ShutdownRegisters.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/SharedThread.h"
#include "measurement/MeterResults.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <algorithm>
#include <utility>

namespace qd {

using namespace gaslift;

namespace {

constexpr std::string_view logFile = "GasLog.cfg";
/// The oldest settings that are read; those of version 2 had no addresses of their own.
constexpr u16 oldestVersion = 2, versionWithoutAddresses = 2;
/// Settings older than this had no injection credit.
constexpr u16 versionWithCredit = 8;

// Slot 0 stands for no app throughout, and gives a null address rather than a register of slot 0.
RegAddr inSlot(u32 slot, AppRegister reg)
{
    return slot == 0 ? RegAddr{} : reg.in(slot);
}

/// The n-th plunger lift in slot order, 0 for none.
u32 nthPlunger(u32 n)
{
    // A result at or beyond the app count means that no such app was found.
    const u32 slot = findAppIn(AppCategory::PlungerLift, n);
    return slot < getAppCount() ? slot : 0;
}

u32 slotOrNone(u32 slot)
{
    return slot < getAppCount() ? slot : 0;
}

} // namespace

cGas_Lift_App::cGas_Lift_App(const AppSetup& setup) : CqdApp(setup)
{
    SetUp(AppType::GasLift);
    InitDefaults();
}

cGas_Lift_App::~cGas_Lift_App()
{
    // Saves a change that no pass has written yet, but puts no file back while the files are being
    // removed.
    if (run_.saveDue && !FilesAreBeingRemoved())
        WriteCfg();
}

void cGas_Lift_App::Initialize()
{
    // One thread serves the whole group, so a slow pass of one lift delays the others.
    JoinSharedThread("GasLift", ThreadPriority(),
                     [](const AppGroup& lifts) { lifts.forEach<cGas_Lift_App>(&cGas_Lift_App::RunPass); });
}

void cGas_Lift_App::InitDefaults()
{
    Config& c = config_;
    c.mode = Mode::Plunger;
    c.logSize = 30;
    c.cleanupLimit = c.afterflowLimit = 60;
    c.productionUnits = c.injectionUnits = 3;
    c.setPointPasses = 1;
    c.shutdownStatus = 1;
    c.kept45 = 120;
    c.kept44 = 80;
    Values& v = c.value;
    v.criticalMultiplier = v.afterflowMultiplier = 100;
    v.tuningMinimum = 80;
    v.tuningMaximum = 120;
    // Takes the defaults of `TurnerInputs` itself, so that the two sets of constants cannot drift
    // apart.
    constexpr TurnerInputs water;
    v.liquidDensity = water.liquidDensityLbmPerFt3;
    v.gasGravity = water.gasGravity;
    v.densityConstant = water.densityConstant;
    v.velocityConstant = water.velocityConstant;
    v.rateConstant = water.rateConstant;

    // Each lift claims two meters in slot order: instance 0 takes the meters 0 and 1, instance 1
    // takes 2 and 3.
    c.productionSlot = slotOrNone(findAppIn(AppCategory::Measurement, 2 * Instance()));
    c.injectionSlot = slotOrNone(findAppIn(AppCategory::Measurement, 2 * Instance() + 1));
    c.plungerSlot = nthPlunger(Instance());
    c.valveSlot = slotOrNone(findAppIn(AppCategory::ValveControl, Instance()));
    // The links must come before `ReadCfg`, or they would replace the addresses that the user
    // saved.
    LinkProduction();
    LinkInjection();
    LinkPlunger();
    LinkValve();

    c.endOfTestMode = Mode::Manual;
    ReadCfg();
    AllocLog();

    // A test or an intermittent run that was saved as running does not resume after a restart; the
    // lift starts closed.
    std::ranges::fill(c.stepActive, 0);
    c.stepTestRun = c.intermittentRun = 0;
    c.state = State::Closed;
}

void cGas_Lift_App::RunPass()
{
    const AppLock lock(*this);
    // The cycle decides on the inputs just read, and its results go out in the same pass.
    RefreshInputs();
    RunCycle();
    WriteOutputs();
}

void cGas_Lift_App::PrepareForSleep()
{
    WriteCfg();
}

// Files.

bool cGas_Lift_App::ReadCfg()
{
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    u32 length = 0;
    if (!file || header.version < oldestVersion || !file.readValue(length))
        return false;
    // Starts from the defaults, so a shorter file leaves the later fields at theirs. This holds
    // only while new fields are added at the end of `Config`: a file of 100 bytes fills exactly
    // the first 100.
    Config stored = config_;
    file.read(writableBytesOf(stored).first(std::min<size_t>(length, sizeof stored)));
    config_ = stored;
    // The file of another version is brought up to date by the next pass.
    run_.saveDue = length != sizeof(Config) || header.version != GetVersion();
    if (header.version < versionWithCredit)
        config_.injectionCredit = 0;
    // Such a file has just replaced the slots, so the addresses are derived again from those and
    // not from the default slots.
    if (header.version == versionWithoutAddresses) {
        LinkProduction();
        LinkInjection();
        LinkPlunger();
        LinkValve();
        LinkShutdown();
    }
    return true;
}

void cGas_Lift_App::WriteCfg()
{
    const AppLock lock(*this);
    File file = CreateCfg(MakeAppPath(ConfigFile()));
    const u32 length = sizeof(Config);
    // A failed write stays due, so that it can be tried again.
    if (!(file.writeValue(length) && file.writeValue(config_) && file.close()))
        run_.saveDue = true;
}

void cGas_Lift_App::SaveToCold()
{
    // Both files are brought up to date first, since the copy takes them from the app's directory.
    WriteCfg();
    WriteLog();
    saveToCold(AppDir(), "*.cfg");
}

void cGas_Lift_App::ReadLog()
{
    CfgHeader7 header;
    File file = OpenCfg7(MakeAppPath(logFile), header);
    u32 count = 0;
    if (!file || !file.readValue(count))
        return;
    // Here the header's length is the size of one entry, and the count follows it; in a
    // `TableFile` the header holds the count.
    const u32 storedSize = header.length;
    const u32 entrySize = std::min<u32>(storedSize, sizeof(LogRecord));
    const u32 start = file.position();
    // Older entries that no longer fit are dropped, and places that the file cannot fill stay
    // blank.
    const u32 entries = std::min<u32>(count, log_.size());
    for (u32 entry = 0; entry < entries; ++entry)
        file.readAt(start + entry * storedSize, writableBytesOf(log_[entry]).first(entrySize));
}

void cGas_Lift_App::WriteLog()
{
    const AppLock lock(*this);
    const std::string path = MakeAppPath(logFile);
    if (log_.empty()) {
        fileDelete(path);
        return;
    }
    File file = CreateCfg7(path, {GetType(), GetVersion(), sizeof(LogRecord)});
    const u32 count = static_cast<u32>(log_.size());
    const ConstBytes entries{reinterpret_cast<const u8*>(log_.data()), log_.size() * sizeof(LogRecord)};
    (void)(file.writeValue(count) && file.write(entries) == entries.size() && file.close());
}

void cGas_Lift_App::AllocLog()
{
    // The registers address at most 999 entries, and a larger log would only fill the flash.
    config_.logSize = std::min(config_.logSize, maxLogSize);
    log_.clear();
    if (config_.logSize == 0) {
        // With the log empty, this deletes its file.
        WriteLog();
        return;
    }
    // One more than the size, because records start at entry 1: a size of 30 makes 31 entries.
    log_.assign(config_.logSize + 1, LogRecord{});
    // Reads before it writes, since the write replaces the file with what is in memory.
    ReadLog();
    WriteLog();
}

void cGas_Lift_App::ResizeLog(u32 size)
{
    // `AllocLog` clears the log and refills it from the file, so records not yet written would be
    // lost without this.
    WriteLog();
    config_.logSize = size;
    AllocLog();
}

void cGas_Lift_App::PushLogRecord()
{
    // Entry 0 is never written.
    if (log_.size() < 2)
        return;
    // Frees entry 1 for the newest record and drops the oldest: with a size of 3, entries 1 and 2
    // move to 2 and 3, and the old 3 goes.
    std::shift_right(log_.begin() + 1, log_.end(), 1);
    const Values& v = config_.value;
    log_[1] = {nowSeconds(),     config_.state,   config_.plungerState,
               v.productionRate, v.injectionRate, v.multipliedCriticalRate,
               v.setPoint,       config_.mode};
}

LogRecord* cGas_Lift_App::LogEntry(u32 entry)
{
    // Null past the end. The pointer is good only until `AllocLog` rebuilds the log.
    return entry < log_.size() ? &log_[entry] : nullptr;
}

// Links. Each fills the addresses that come from the app in its slot, and leaves them as they are for an app of
// another kind.

void cGas_Lift_App::LinkProduction()
{
    const u32 m = config_.productionSlot;
    const AppType type = getAppType(m);
    if (m == 0 || !isInCategory(type, AppCategory::Measurement))
        return;
    Sources& s = config_.source;
    s.pressure = TubeRegister::staticPressure.in(m);
    s.temperature = TubeRegister::temperature.in(m);
    s.basePressure = TubeRegister::barometricPressure.in(m);
    s.contractTime = TubeRegister::lastContractHour.in(m);
    // A meter outside this category still gives pressure and temperature, while the flow addresses
    // keep their earlier values.
    if (isInCategory(type, AppCategory::LiftSource)) {
        const MeterResults& results = *meterResultsOf(type);
        // Not every meter has a differential pressure; one without it gets a null address.
        s.dp = results.differentialPressure ? results.differentialPressure->in(m) : RegAddr{};
        s.flowRate = results.flowRate.in(m);
        s.volume = results.accumulatedVolume.in(m);
        s.compressibility = results.compressibility.in(m);
        s.volumeToday = results.volumeToday.in(m);
        s.volumeYesterday = results.volumeYesterday.in(m);
    }
    links_.productionText = TubeRegister::description.in(m);
    links_.productionUnits = TubeRegister::unitOptions.in(m);
}

void cGas_Lift_App::LinkInjection()
{
    const u32 n = config_.injectionSlot;
    const AppType type = getAppType(n);
    if (n == 0 || !isInCategory(type, AppCategory::Measurement))
        return;
    Sources& s = config_.source;
    config_.injectionPressureSource = TubeRegister::staticPressure.in(n);
    if (isInCategory(type, AppCategory::LiftSource)) {
        const MeterResults& results = *meterResultsOf(type);
        s.injectionRate = results.flowRate.in(n);
        s.injectionVolume = results.accumulatedVolume.in(n);
        s.injectionToday = results.volumeToday.in(n);
        s.injectionYesterday = results.volumeYesterday.in(n);
    }
    links_.injectionText = TubeRegister::description.in(n);
    links_.injectionUnits = TubeRegister::unitOptions.in(n);
}

void cGas_Lift_App::LinkPlunger()
{
    using namespace PlungerRegister;
    // Refills the unsaved addresses whatever app the slot holds. The saved ones below change only
    // for slot 0, which clears them, or for a plunger lift.
    FillPlungerSources();
    const u32 p = config_.plungerSlot;
    Sources& s = config_.source;
    if (p == 0) {
        s.tubingPressure = s.casingPressure = config_.slowLimitSource = RegAddr{};
    } else if (isInCategory(getAppType(p), AppCategory::PlungerLift)) {
        s.tubingPressure = tubing.in(p);
        s.casingPressure = casing.in(p);
        config_.slowLimitSource = arrivalSlow.in(p);
    }
}

void cGas_Lift_App::FillPlungerSources()
{
    using namespace PlungerRegister;
    const u32 p = config_.plungerSlot;
    Links& l = links_;
    l.tubingLength = inSlot(p, tubingLength);
    l.tubingDiameter = inSlot(p, tubingDiameter);
    l.turnerMode = inSlot(p, PlungerRegister::turnerPressure);
    l.plungerType = inSlot(p, detectionType);
    l.plungerState = inSlot(p, state);
    l.plungerValve = inSlot(p, mainValveOpen);
    l.arrivalStatus = inSlot(p, arrivalStatus);
    l.maxTimer = inSlot(p, runningLimit);
    l.timer = inSlot(p, runningTimer);
    l.closeCommand = inSlot(p, closeRemotely);
    l.arrivalTimer = inSlot(p, arrivalTimer);
}

void cGas_Lift_App::LinkValve()
{
    const u32 v = config_.valveSlot;
    // Slot 0 leaves the earlier addresses in place too, unlike in `LinkPlunger`.
    if (v == 0 || !isInCategory(getAppType(v), AppCategory::ValveControl))
        return;
    Sources& s = config_.source;
    s.valveMode = ValveRegister::mode.in(v);
    s.valveFeatures = ValveRegister::features.in(v);
    s.valveSetPoint = ValveRegister::flowSetpoint.in(v);
    links_.valvePosition = ValveRegister::analogPosition.in(v);
}

void cGas_Lift_App::LinkShutdown()
{
    const u32 slot = config_.shutdownSlot;
    if (slot == 0)
        links_.shutdownLatch = {};
    else if (getAppType(slot) == AppType::Shutdown)
        links_.shutdownLatch = ShutdownRegister::tripped.in(slot);
}

// Rebuilds the addresses in `links_` from the slots and leaves the saved ones in `config_` alone,
// so sources set by hand survive. Apart from the shutdown's, the kind of app in a slot is not
// checked.
void cGas_Lift_App::FillLinksFromSlots()
{
    const auto meterLinks = [](u32 slot, RegAddr& text, RegAddr& units) {
        text = inSlot(slot, TubeRegister::description);
        units = inSlot(slot, TubeRegister::unitOptions);
    };
    meterLinks(config_.productionSlot, links_.productionText, links_.productionUnits);
    meterLinks(config_.injectionSlot, links_.injectionText, links_.injectionUnits);
    FillPlungerSources();
    links_.valvePosition = inSlot(config_.valveSlot, ValveRegister::analogPosition);
    LinkShutdown();
}

void addGasLiftApps(AppCatalog& catalog)
{
    catalog.add<cGas_Lift_App>(AppType::GasLift);
}

} // namespace qd
