#include "control/pulse/PulseApp.h"

#include "framework/AppCatalog.h"
#include "framework/Registers.h"
#include "framework/SharedThread.h"
#include "qdCommon/Files.h"
#include "qdCommon/Time.h"

#include <cmath>

namespace qd {

using namespace pulse;

namespace {

/// Files of this version and later are of a layout that this program does not know.
constexpr u16 unknownVersion = 3;
constexpr std::string_view stateFile = "Pulse.dat";
constexpr u32 statePeriod = 60;

bool loadBlock(const CqdBaseApp& app, std::string_view name, Bytes block)
{
    CfgHeader3 header;
    File file = app.OpenCfg(app.MakeAppPath(name), header);
    std::vector<u8> stored(block.size());
    if (!file || header.version >= unknownVersion || file.read(stored) != stored.size())
        return false;
    copyBytes(block, stored);
    return true;
}

} // namespace

float pulse::volumeOfPulses(u32 pulses, float kFactor, KFactorType type)
{
    const float count = static_cast<float>(pulses);
    const float volume = type == KFactorType::VolumePerPulse ? count * kFactor : (1 / kFactor) * count;
    return std::isfinite(volume) ? volume : 0;
}

CpulseApp::CpulseApp(const AppSetup& setup) : CqdApp(setup)
{
    SetUp(AppType::PulseAccumulator);
    if (!ReadCfg()) {
        config_ = {};
        config_.kFactor = 1;
        config_.windowSeconds = 60;
        configDirty_ = true;
        // A new accumulator continues nothing that its slot kept.
        kept_.clear();
    } else if (ReadStateFile()) {
        // What the battery kept is newer than the state file.
        kept_.takeBack({writableBytesOf(state_)});
    } else {
        // Totals whose file is gone, as after a cold start, start again.
        kept_.clear();
    }
    JoinSharedThread("Pulse Accumulator", ThreadPriority(),
                     [](const AppGroup& apps) { apps.forEach<CpulseApp>(&CpulseApp::Accumulate); });
}

// Up to a minute of volume has not reached the state file yet, but it is kept in the battery store.
CpulseApp::~CpulseApp()
{
    if (FilesAreBeingRemoved())
        return;
    if (configDirty_)
        WriteCfg();
    WriteStateFile();
    // Whole on the flash, the files are the newest: what is put in their place while the device is off is what the
    // next start reads.
    if (!configDirty_ && !stateDirty_)
        kept_.clear();
}

bool CpulseApp::ReadCfg()
{
    return loadBlock(*this, ConfigFile(), writableBytesOf(config_));
}

bool CpulseApp::ReadStateFile()
{
    return loadBlock(*this, stateFile, writableBytesOf(state_));
}

void CpulseApp::WriteCfg()
{
    const AppLock lock(*this);
    configDirty_ = !SaveCfgBlock(ConfigFile(), bytesOf(config_));
}

void CpulseApp::MarkStateDirty()
{
    stateDirty_ = true;
    kept_.keep({bytesOf(state_)});
}

bool CpulseApp::SaveUnsaved()
{
    const AppLock lock(*this);
    if (FilesAreBeingRemoved())
        return true;
    if (configDirty_)
        WriteCfg();
    if (stateDirty_)
        WriteStateFile();
    return !configDirty_ && !stateDirty_;
}

void CpulseApp::WriteStateFile()
{
    const AppLock lock(*this);
    // The store is never older than the file, or a start would take back less than it holds.
    kept_.keep({bytesOf(state_)});
    stateDirty_ = !SaveCfgBlock(stateFile, bytesOf(state_));
}

void CpulseApp::SaveToCold()
{
    WriteCfg();
    WriteStateFile();
    saveToCold(AppDir(), "*.cfg");
}

void CpulseApp::Accumulate()
{
    // The inputs are other apps' registers, read before this app's lock is taken.
    const auto [pulseInput, holdInput] = [this] {
        const AppLock lock(*this);
        return std::pair{config_.pulseInput, config_.holdInput};
    }();
    const u32 pulses = regU32(pulseInput);
    const std::optional<u8> holdValue = isNullRegAddr(holdInput) ? std::nullopt : std::optional(regU8(holdInput));

    const AppLock lock(*this);
    Count(pulses, holdValue);
    const LocalSeconds now = nowSeconds();
    if (periodElapsed(now, state_.windowStartedAt, config_.windowSeconds))
        CloseWindow(now);
    if (crossedTimeOfDay(now, state_.lastContractHourAt, config_.contractHour * secondsPerHour))
        CloseDay(now);
    if (periodElapsed(now, state_.lastSavedAt, statePeriod)) {
        state_.lastSavedAt = now;
        stateDirty_ = true;
    }
    kept_.keep({bytesOf(state_)});
    if (configDirty_)
        WriteCfg();
    if (stateDirty_)
        WriteStateFile();
}

void CpulseApp::Count(u32 pulses, std::optional<u8> holdValue)
{
    ++state_.secondsSinceContractHour;
    ++state_.secondsInWindow;
    ++state_.secondsSinceReset;
    if (holdValue)
        state_.holdValue = *holdValue;
    held_ = (state_.holdPolarity == HoldPolarity::WhileSet && state_.holdValue != 0) ||
            (state_.holdPolarity == HoldPolarity::WhileClear && state_.holdValue == 0);
    if (held_) {
        state_.pulsesThisSecond = 0;
        state_.volumeThisSecond = 0;
        return;
    }
    state_.pulsesThisSecond = pulses;
    state_.volumeThisSecond = volumeOfPulses(pulses, config_.kFactor, config_.kFactorType);
    state_.window += state_.volumeThisSecond;
    state_.today += state_.volumeThisSecond;
    state_.longTerm += state_.volumeThisSecond;
}

void CpulseApp::CloseWindow(LocalSeconds now)
{
    state_.windowStartedAt = now;
    state_.lastWindow = std::exchange(state_.window, 0.0f);
    if (state_.secondsInWindow > 0) {
        const auto seconds = static_cast<float>(state_.secondsInWindow);
        state_.ratePerHour = state_.lastWindow * secondsPerHour / seconds;
        state_.ratePerDay = state_.lastWindow * secondsPerDay / seconds;
    }
    state_.secondsInWindow = 0;
}

void CpulseApp::CloseDay(LocalSeconds now)
{
    state_.lastContractHourAt = now;
    state_.previousDaySeconds = std::exchange(state_.secondsSinceContractHour, 0);
    state_.previousDayVolume = std::exchange(state_.today, 0.0f);
}

void CpulseApp::ResetLongTerm()
{
    state_.longTermAtReset = std::exchange(state_.longTerm, 0.0f);
    state_.secondsUpToReset = std::exchange(state_.secondsSinceReset, 0);
    state_.resetLongTerm = 0;
    state_.lastResetAt = nowSeconds();
    MarkStateDirty();
}

// The window starts again with its seconds too, or the next rates would be taken over too long a time.
void CpulseApp::ResetAll()
{
    const LocalSeconds now = nowSeconds();
    state_.previousDaySeconds = std::exchange(state_.secondsSinceContractHour, 0);
    state_.lastWindow = std::exchange(state_.window, 0.0f);
    state_.previousDayVolume = std::exchange(state_.today, 0.0f);
    ResetLongTerm();
    state_.resetAll = 0;
    state_.secondsInWindow = 0;
    state_.ratePerHour = state_.ratePerDay = 0;
    state_.lastResetAt = state_.lastContractHourAt = state_.windowStartedAt = now;
    MarkStateDirty();
}

void addPulseApps(AppCatalog& catalog)
{
    catalog.add<CpulseApp>(AppType::PulseAccumulator);
}

} // namespace qd
