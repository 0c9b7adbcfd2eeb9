#include "control/plunger/PlungerApp.h"

#include "control/TableFile.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <utility>

namespace qd {

using namespace plunger;

namespace {

constexpr TableFile cycleLogFile{.name = "PlungerLog.cfg", .extraEntries = 1};
constexpr TableFile eventLogFile{.name = "PlungerEvent.cfg"};

enum Tag : u8 { NoteTag, OptionsTag, CountsTag, WiringTag, TimesTag, ValuesTag, DescriptorTag = 'd' };
/// Counts of this version have the too-fast arrivals in the place of the late ones.
constexpr u16 countsVersionWithoutTooFast = 8;

/// What the battery store keeps of a well.
struct [[gnu::packed]] KeptCounts {
    Statistics statistics;
    std::array<u16, 12> counts;
    u32 secondsToday;
    float travelMiles;
    /// The day that they belong to, which the settings file may not have seen end.
    LocalSeconds contractHourSeen;
    u8 dayEnded;
    /// Kept at an orderly stop that saved the settings whole: only the statistics, which no file holds, are taken back.
    u8 statisticsOnly;
    /// The state whose step the timers were counting in; the file saves them only when the state changes.
    State state;
    Times times;
};

/// The timers that count while a state lasts. Their limits are settings, which the file holds as they were written.
constexpr Timer Times::*runningTimers[] = {
    &Times::shown,         &Times::fall,          &Times::verify,         &Times::closed,      &Times::openStatic,
    &Times::openLoadRatio, &Times::openTubing,    &Times::openInput1,     &Times::openInput2,  &Times::totalCycle,
    &Times::flow,          &Times::afterFlow,     &Times::closeLoadRatio, &Times::closeStatic, &Times::closeDp,
    &Times::closeTubing,   &Times::closeFlowRate, &Times::openCasing,     &Times::turnerDelay, &Times::turnerLow,
    &Times::cushion,       &Times::blowLowFlow,   &Times::blow,           &Times::shownCopy,   &Times::casingSlope,
    &Times::fossGaul,      &Times::casingRise};

void takeBackRunningTimers(Times& times, const Times& kept)
{
    for (const auto timer : runningTimers)
        (times.*timer).elapsed = (kept.*timer).elapsed;
    for (size_t input = 0; input < closeInputCount; ++input)
        times.closeInput[input].elapsed = kept.closeInput[input].elapsed;
    times.holdOnceElapsed = kept.holdOnceElapsed;
    times.arrival = kept.arrival;
}

constexpr u16 Counts::*keptCounts[] = {&Counts::fast,         &Counts::slow,    &Counts::normal,
                                       &Counts::late,         &Counts::missed,  &Counts::normalInARow,
                                       &Counts::swabsDone,    &Counts::blows,   &Counts::tooFastInARow,
                                       &Counts::missedInARow, &Counts::tooFast, &Counts::firstRuns};
static_assert(std::size(keptCounts) == std::tuple_size_v<decltype(KeptCounts::counts)>);

} // namespace

CplungerApp::CplungerApp(const AppSetup& setup)
    : CqdApp(setup), kept_(*this, "plunger counts and timers", sizeof(KeptCounts))
{
}

void CplungerApp::Restart()
{
    LoadDefaults();
    const bool hadSettings = ReadCfg();
    if (hadSettings)
        TakeBackCounts();
    else
        kept_.clear();
    if (option_.flowSource == 0)
        ChooseFlowSource();
    // A new well's tubing takes the units of the source that it has just found.
    if (!hadSettings)
        ApplyTubingSize();
    option_.mainFailPosition = option_.blowFailPosition = 1;
    ResumePulses();
    WriteCfg();
    AllocCycleLog();
    AllocEventLog();
    restartPending_ = true;
    JoinSharedThread("Plunger", ThreadPriority(),
                     [](const AppGroup& wells) { wells.forEach<CplungerApp>(&CplungerApp::RunPass); });
}

CplungerApp::~CplungerApp()
{
    if (FilesAreBeingRemoved())
        return;
    // The settings file holds the counts as of the last 15 passes: it is written, and whole on the flash it is the
    // newest, so that what is put in its place while the device is off is what the next start reads.
    settingsDirty_ = true;
    SaveDirty();
    if (!settingsDirty_ && !cycleLogDirty_ && !eventLogDirty_)
        KeepCounts(true);
}

void CplungerApp::RunPass()
{
    const AppLock lock(*this);
    time_.now = nowSeconds();
    if (std::exchange(restartPending_, false)) {
        PushEvent(EventCode::Boot);
        if (option_.state == State::Failed)
            ResumeFailure();
    }
    sources_.startPass();
    AcquireInputs();
    CycleStep();
    WriteValveOutputs();
    if (std::exchange(settingWritten_, false))
        SaveDirty();
    KeepCounts();
}

void CplungerApp::TakeBackCounts()
{
    KeptCounts kept{};
    if (!kept_.takeBack({writableBytesOf(kept)}))
        return;
    statistics_ = kept.statistics;
    if (kept.statisticsOnly)
        return;
    for (size_t i = 0; i < std::size(keptCounts); ++i)
        count_.*keptCounts[i] = kept.counts[i];
    time_.secondsToday = kept.secondsToday;
    value_.travelMiles = kept.travelMiles;
    time_.contractHourSeen = kept.contractHourSeen;
    option_.dayEnded = kept.dayEnded;
    // A step that a cut ended goes on from where it was, not from the change of state that the file saved.
    if (kept.state == option_.state)
        takeBackRunningTimers(time_, kept.times);
}

void CplungerApp::KeepCounts(bool statisticsOnly)
{
    KeptCounts kept{statistics_,
                    {},
                    time_.secondsToday,
                    value_.travelMiles,
                    time_.contractHourSeen,
                    option_.dayEnded,
                    statisticsOnly,
                    option_.state,
                    time_};
    for (size_t i = 0; i < std::size(keptCounts); ++i)
        kept.counts[i] = count_.*keptCounts[i];
    kept_.keep({bytesOf(kept)});
}

void CplungerApp::MarkSettingWritten()
{
    MarkSettingsDirty();
    settingWritten_ = true;
    if (restartPending_)
        SaveDirty();
}

void CplungerApp::PrepareForSleep()
{
    constexpr Milliseconds second = 1000;
    const AppLock lock(*this);
    for (u32 seconds = std::max<u32>(count_.pulseSeconds, 1); seconds > 0; --seconds) {
        WriteValveOutputs();
        const AppUnlock unlock(*this);
        if (!sleepMs(second))
            break;
    }
    SaveDirty();
}

std::array<TaggedBlock, 7> CplungerApp::CfgRecords()
{
    return {{
        {recordTagMark | DescriptorTag, writableBytesOf(descriptor_)},
        {recordTagMark | OptionsTag, writableBytesOf(option_)},
        {recordTagMark | CountsTag, writableBytesOf(count_)},
        {recordTagMark | WiringTag, writableBytesOf(wiring_)},
        {recordTagMark | TimesTag, writableBytesOf(time_)},
        {recordTagMark | ValuesTag, writableBytesOf(value_)},
        {recordTagMark | NoteTag, writableBytesOf(note_)},
    }};
}

bool CplungerApp::ReadCfg()
{
    CfgHeader3 header;
    File file = OpenCfg(MakeAppPath(ConfigFile()), header);
    if (!file)
        return false;
    for (const TaggedRecordHeader& record : readTaggedRecords(file, CfgRecords()))
        if (record.tag == CountsTag && record.version == countsVersionWithoutTooFast)
            count_.tooFast = count_.late;
    return true;
}

void CplungerApp::WriteCfg()
{
    const AppLock lock(*this);
    File file = CreateCfg(MakeAppPath(ConfigFile()));
    settingsDirty_ = !(writeTaggedRecords(file, CfgRecords()) && file.close());
    // The store is never older than the file, or a start would take back less than it holds.
    KeepCounts();
}

void CplungerApp::AllocCycleLog()
{
    count_.cycleLogSize = std::min(count_.cycleLogSize, maxLogSize);
    cycleLogFile.resize(*this, cycleLog_, count_.cycleLogSize);
}

void CplungerApp::AllocEventLog()
{
    count_.eventLogSize = std::min(count_.eventLogSize, maxLogSize);
    eventLogFile.resize(*this, eventLog_, count_.eventLogSize);
}

void CplungerApp::WriteCycleLog()
{
    cycleLogFile.save(*this, cycleLog_);
    cycleLogDirty_ = false;
}

void CplungerApp::SaveEventLog()
{
    eventLogFile.save(*this, eventLog_);
    eventLogDirty_ = false;
}

bool CplungerApp::SaveUnsaved()
{
    const AppLock lock(*this);
    if (!std::exchange(settingWritten_, false) && !settingsDirty_)
        return true;
    SaveDirty();
    return !settingsDirty_ || FilesAreBeingRemoved();
}

void CplungerApp::SaveDirty()
{
    if (cycleLogDirty_)
        WriteCycleLog();
    if (eventLogDirty_)
        SaveEventLog();
    if (settingsDirty_)
        WriteCfg();
}

void CplungerApp::SaveToCold()
{
    const AppLock lock(*this);
    SaveDirty();
    saveToCold(AppDir(), ConfigFile());
}

} // namespace qd
