/*
 * Brings a meter run up, ends it, and answers for its name, station and identifier. Start-up lays
 * down defaults, lets the saved configuration and data replace them, and then either opens new
 * logs or recovers the old ones. `newTube_` carries that choice from the file checks to the record
 * files and the start events. Stopping saves what is pending and empties the battery store once
 * the flash holds everything.
 */
#include "measurement/TubeApp.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Services.h"
#include "framework/SharedThread.h"
#include "measurement/FlowThreads.h"
#include "platform/Power.h"
#include "qdCommon/Paths.h"
#include "qdCommon/Text.h"
#include "qdCommon/Time.h"
#include "system/SystemRegisters.h"

namespace qd {
namespace {

// Put into `previousRevision` before the data is read, so that only a code loaded from older data
// can differ and raise the event in `StampRevision`.
constexpr char softwareRevision[2] = {'g', 'A'};

// The instance counts from 1 in the name, which is padded with spaces to 10 characters: "run" and
// 0 give "RUN-1" and five spaces. A longer name is not cut.
std::string defaultName(std::string_view internalName, u8 instance)
{
    constexpr size_t width = 10;
    std::string name = toUpper(internalName) + '-' + std::to_string(instance + 1);
    name.resize(std::max(name.size(), width), ' ');
    return name;
}

TubeEvent restartEvent()
{
    const u32 reason = power().resetReason();
    if (reason & ResetReason::watchdog)
        return TubeEvent::WatchdogRestart;
    // When the register cannot be read, any recorded reset reason counts as a failed supply.
    const bool supplyFailed = readRegisterAs<u8>(SystemRegister::supplyFailed).value_or(reason != ResetReason::none);
    return supplyFailed ? TubeEvent::PowerFailureRestart : TubeEvent::CommandedRestart;
}

} // namespace

// Calls none of the meter's hooks, since a virtual call made here would not reach the derived
// class. They wait for `Initialize`.
CtubeApp::CtubeApp(const AppSetup& setup, AppType type, u16 version, std::string_view internalName)
    : CtrendApp(setup, type, version), internalName_(internalName), batteryFiles_(type)
{
    CreateAppDir(internalName);
    SetDefaultOptions("wait=1.0,delay=5");
}

void CtubeApp::Initialize()
{
    Init();
    PrepareMeterBlocks();
    unitsOnFlash_ = UnitsHash();
    const bool configured = LoadTubeConfig();
    if (!configured)
        SetDefaultSettings();
    // Follows the configuration because the owner's mark covers the record layout, which loading
    // can extend.
    battery_.open(Slot(), BatteryOwner());
    // Without a configuration the data is not even tried, and the run starts anew.
    if (!configured || !LoadRunData())
        StartNewRun();
    LoadFpvCoefficients();
    StartRecords();
    // Set after the data was loaded, which would otherwise bring back the masks of an earlier
    // start.
    data_.allowed = OfferedValues();
    StartMeter(configured);
    // No file pass runs before the start gate opens: until one does, a write saves at once.
    saveMode_ = SaveMode::AtOnce;
}

void CtubeApp::Init()
{
    constexpr u8 defaultCharacterization = 129;

    tubeIndex_ = CountTubeIndex();
    store_.open(dataPath(AppDir()), internalName_);
    // Needs the opened store. `StartNewRun` sets it later for files that exist but do not load.
    newTube_ = !TubeFilesExist();

    config_ = defaultTubeConfig();
    config_.name = defaultName(internalName_, Instance());
    store(writableBytesOf(data_.previousRevision.code), softwareRevision);
    data_.extendedCharacterization = defaultCharacterization;
    data_.calc.cPrime = 1;
    for (const TotalsGroup group : allTotalsGroups)
        ResetTotals(group);

    CreateGasFactors();
    joinPacedSharedThread(*this, "Flow File Que", flowFileQuePriority, flowFileQueThread, awaitMeasurementPass);
    JoinSharedThread("Flow Measurement", flowMeasurementPriority, flowMeasurementThread);
    CreateChartDefinition();
}

u8 CtubeApp::CountTubeIndex() const
{
    u8 count = 0;
    // Leaves this run out, as its own index is still 0 and would count. Others holding 0 and 1,
    // met in that order, give 2.
    for (const u8 slot : slotsIn(AppCategory::Measurement))
        if (const auto run = getAppAs<CtubeApp>(slot); run && &*run != this && run->tubeIndex_ == count)
            ++count;
    return count;
}

/// A data file that did not load may still have filled `data_` from one that did; the sums of a run that is not
/// continued would end up in the first records of the new one.
void CtubeApp::StartNewRun()
{
    RestartPeriodSums();
    // Makes `StartRecords` create the record files instead of recovering them.
    newTube_ = true;
    // Otherwise the next start could take up the run that was just given up.
    battery_.clear();
}

void CtubeApp::StartRecords()
{
    if (newTube_) {
        CreateRecordFiles();
        StartPeriodsAt(localTime());
        LogRegisterChange(TubeEvent::ColdStart);
    } else {
        RelayRecordFiles();
        RecoverEvents();
        RecoverLogPeriods();
        LogRestart();
    }
    StampRevision();
    // Not for a continued run: `UpdateStreamSource` clears `FirstAccepted`, and the live averages
    // would stay out of the calculation until another analysis came.
    if (newTube_ && isStreamNumber(config_.streamNumber))
        UpdateStreamSource();
    ResetForStart();
}

// Records the cause, the stop and the return as three events. The time of the stop comes from the
// system app, or, when that has none, from the last minute test in the run's own data.
void CtubeApp::LogRestart()
{
    const LocalSeconds started = nowSeconds();
    const auto system = getAppAs<SystemSettings>(0);
    const LocalSeconds lastAlive = system ? system->StopTime() : 0;
    const LocalSeconds stopped = lastAlive ? lastAlive : data_.lastMinuteTest;

    LogRegisterChange(restartEvent(), started, stopped);
    LogRegisterChange(TubeEvent::Stopped, started, stopped);
    LogRegisterChange(TubeEvent::RunningAgain, stopped, started);
}

void CtubeApp::StampRevision()
{
    RevisionTag& revision = data_.revision;
    store(writableBytesOf(revision.code), softwareRevision);
    // Compared before `previousRevision` is overwritten below, or no change would ever show.
    if (EventValue(revision.code) != EventValue(data_.previousRevision.code))
        LogRegisterChange(TubeEvent::SoftwareRevision, data_.previousRevision.code, revision.code);
    if (data_.live.applied)
        revision.flags.set(RevisionFlag::LiveAnalysisApplied);
    revision.flags.clear(RevisionFlag::Transient);
    data_.previousRevision = revision;
}

void CtubeApp::ResetForStart()
{
    // Keeps the hold as it was at the stop, before the next step may release it.
    data_.previousHoldAnalogValues = data_.holdAnalogValues;
    // A hold that input failures caused outlasts the restart; any other ends here, with an event
    // if it was on.
    if (!data_.inputFailureHold)
        ChangeSetting(data_.holdAnalogValues, u8{0}, TubeEvent::HoldAnalogValues);
    StartContacts();

    data_.calc.settingsChanged = 1;
    data_.missed = {};
    data_.requests.calculationDisabled = 0;
    if (config_.inputFailureDelay == 0)
        config_.inputFailureDelay = defaultTubeConfig().inputFailureDelay;
    config_.allow2012Methods = 1;
    saveNeeded_ = true;
}

void CtubeApp::RequestStop()
{
    // A second call saves nothing again but still reaches the base class. The lock ends with this
    // statement, so the calls after it run without it.
    if (AppLock lock(*this); !std::exchange(stopped_, true)) {
        saveNeeded_ = true;
        // Whole on the flash, the files are the newest: what is put in their place while the device is off is what
        // the next start reads.
        if (Save(SaveScope::Pending).allOnFlash)
            battery_.clear();
    }
    NotifyInterfaceApps();
    CtrendApp::RequestStop();
}

// Counted again only once an app has entered or left a slot since. The generation is taken before the count, so a
// change made during it is counted at the next call.
bool CtubeApp::IsOnlyRun()
{
    const u64 generation = appTableGeneration();
    const u64 counted = onlyRunCounted_.load(std::memory_order_relaxed);
    // The word holds generation + 1 above one bit for the answer: generation 5 and true make 13,
    // and 13 >> 1 is 6. Adding 1 keeps the initial 0 from passing for a count at generation 0.
    if (counted >> 1 == generation + 1)
        return counted & 1;
    const bool only = countAppsIn(AppCategory::Measurement) < 2;
    onlyRunCounted_.store((generation + 1) << 1 | only, std::memory_order_relaxed);
    return only;
}

std::string CtubeApp::GetName()
{
    if (!IsOnlyRun())
        return GetNameFrom(config_.name);
    // The station id is read from the system's register with this run's lock dropped.
    AppUnlock unlock(*this);
    return regString(SystemRegister::stationId);
}

bool CtubeApp::SetName(std::string_view name)
{
    // Names the run's own field even for the only run, whose `GetName` answers from the system's
    // register.
    return SetNameIn(config_.name, name);
}

std::string CtubeApp::GetStation()
{
    return GetStationFrom(config_.station);
}

bool CtubeApp::SetStation(std::string_view station)
{
    return SetStationIn(config_.station, station);
}

std::string CtubeApp::GetTubeId()
{
    if (IsOnlyRun()) {
        AppUnlock unlock(*this);
        return regString(SystemRegister::location);
    }
    AppLock lock(*this);
    // An empty identifier is replaced in the configuration itself, not just in the answer.
    if (config_.identifier.empty())
        config_.identifier = defaultTubeConfig().identifier;
    return std::string(config_.identifier);
}

bool CtubeApp::IsCalibrating()
{
    AppLock lock(*this);
    // Any hold of the analog values counts, whatever set it.
    return data_.holdAnalogValues != 0;
}

} // namespace qd
