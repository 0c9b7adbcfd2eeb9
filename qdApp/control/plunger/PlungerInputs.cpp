/*
 * Brings a pass's measurements and commands into the controller and derives the figures that its
 * later decisions rest on. AcquireInputs runs the parts in a fixed order: raw values, the arrival
 * latch, pressures, casing averages, lift figures, the contract hour, then buttons and hold
 * limits. They pass results on through the shared option, value and time groups, so moving a part
 * changes which pass its inputs come from. ReadIfWired lets go of the app's lock while it reads,
 * so the app's state may change meanwhile. With the mode Off nothing is read.
 */
#include "control/HeldInput.h"
#include "control/NewestFirst.h"
#include "control/PassSources.h"
#include "control/plunger/LiftEquations.h"
#include "control/plunger/PlungerApp.h"
#include "framework/Registers.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Time.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace qd {

using namespace plunger;

namespace {

/// Nothing when the limit stays as it was entered.
std::optional<s64> cyclesOf(HoldLength length)
{
    // Values below FixedTime are themselves the number of cycles, so a code of 2 gives 2. Codes
    // above FixedTime give 0 cycles, which still makes a limit.
    if (length == HoldLength::Off || length == HoldLength::FixedTime)
        return std::nullopt;
    return length < HoldLength::FixedTime ? static_cast<s64>(length) : 0;
}

u32 asTimeLimit(s64 seconds)
{
    // Clamps while still in 64 bits: a negative rest becomes 0 and one beyond 32 bits the largest
    // u32, where a plain cast would wrap.
    return static_cast<u32>(std::clamp<s64>(seconds, 0, std::numeric_limits<u32>::max()));
}

FlowUnits flowUnitsOfApp(u8 slot)
{
    const RegAddr unitsCode = TubeRegister::unitOptions.in(slot);
    return getRegisterSize(slot, unitsCode.array) == 1 ? flowUnitsOfCode(regU8(unitsCode)) : FlowUnits::MmcfPerDay;
}

} // namespace

bool CplungerApp::ReadInput(RegAddr source, float& value)
{
    if (isNullRegAddr(source))
        return false;
    const bool held = readUnlessHeld(*this, sources_, source, value);
    option_.inputHeld |= held;
    return held;
}

template <class T>
void CplungerApp::ReadIfWired(RegAddr source, T& value)
{
    if (isNullRegAddr(source))
        return;
    // The lambda ends the unlock before the assignment, so the member is written with the lock
    // held again. A failed read gives 0 and not the last value.
    value = [&] {
        const AppUnlock unlock(*this);
        return sources_.read<T>(source).value_or(0);
    }();
}

void CplungerApp::AcquireInputs()
{
    Switches& o = option_;
    o.blowInUse = o.blowOnMissed || o.blowCushion || o.blowOnCasing || o.blowOnDp || o.blowOnFlowRate || o.blowOnTime ||
                  o.blowType != ValveType::NoOutputs;
    o.recoveryInUse = o.recovery != HoldLength::Off;
    o.totalCycleInUse = o.totalCycle != TotalCycle::Off;
    o.holdOnceInUse = o.holdOnce != HoldLength::Off;
    o.inputHeld = 0;
    // Commands left from before are wiped, or they would act as soon as the mode is changed.
    if (o.mode == Mode::Off) {
        o.openManually = o.openButton = o.openRemotely = 0;
        o.closeManually = o.closeButton = o.closeRemotely = 0;
        return;
    }

    ReadMeasurements();
    LatchArrival();
    DerivePressures();
    AverageCasing();
    ComputeLift();
    WatchContractHour();
    // Has to follow ReadMeasurements, so that the run counts from the accumulator's present
    // reading. The exchange makes it happen once for each time the flag is set.
    if (std::exchange(runVolumeIsStale_, false))
        StartRunVolume();

    u8 resetButton = 0;
    if (o.state == State::Failed)
        ReadIfWired(wiring_.resetButton, resetButton);
    if (resetButton) {
        PushEvent(EventCode::LocalReset);
        ResetAfterFailure();
    }
    // A shutdown may come in while a button is read, and an open command would wipe it out.
    if (!IsShutDown()) {
        ReadIfWired(wiring_.openButton, o.openButton);
        ReadIfWired(wiring_.closeButton, o.closeButton);
    }
    if (!IsShutDown()) {
        ObeyOpenCommands();
        ObeyCloseCommands();
    }
    ReadIfWired(wiring_.externalHold, o.externalInput);
    ComputeHoldLimits();
}

void CplungerApp::ReadMeasurements()
{
    ReadInput(wiring_.absolutePressure, value_.absolutePressure);
    ReadInput(wiring_.dp, value_.dp);
    ReadInput(wiring_.flowRate, value_.flowRate);
    ReadInput(wiring_.accumulatedVolume, value_.accumulatedVolume);
    ReadInput(wiring_.volumeToday, value_.volumeToday);
    ReadInput(wiring_.volumeYesterday, value_.volumeYesterday);
    ReadInput(wiring_.casing, value_.casing);
    ReadInput(wiring_.openInput1, value_.openInput1);
    ReadInput(wiring_.openInput2, value_.openInput2);
    for (size_t input = 0; input < closeInputCount; ++input)
        ReadInput(wiring_.closeInput[input], value_.closeInput[input]);
    ReadInput(wiring_.temperature, value_.temperature);
    ReadInput(wiring_.holdPressure, value_.holdPressure);
    ReadIfWired(wiring_.barometer, value_.barometer);
    ReadIfWired(wiring_.compressibility, value_.compressibility);

    if (option_.detection == Detection::ArrivalSensor)
        ReadIfWired(wiring_.arrival, time_.arrivalInput);
    else
        time_.arrivalInput = 1;

    if (option_.usesValveApp) {
        // Cleared first, as an unwired register leaves its member alone. Without a valve app both
        // words are then 0, and the meter is taken to see the tubing.
        count_.valveMode = count_.valveFeatures = 0;
        ReadIfWired(wiring_.valveApp.mode, count_.valveMode);
        ReadIfWired(wiring_.valveApp.features, count_.valveFeatures);
        option_.meterSeesLine = (count_.valveMode & ValveWords::upstream) != 0;
    }
    // Must come after meterSeesLine is settled: the meter's static pressure gives one of line and
    // tubing, and this input the other.
    ReadInput(wiring_.externalPressure, option_.meterSeesLine == 1 ? value_.tubing : value_.line);
}

/// Runs before and after the state's step, so that the steps of six passes see an arrival.
void CplungerApp::LatchArrival()
{
    constexpr u32 holdCount = 10;
    // With two calls a pass, a latch set before a step lasts through ten more calls and goes on
    // the eleventh, which follows the sixth step. An input that is still on sets it again at the
    // next call.
    if (!option_.arrived)
        option_.arrived = time_.arrivalInput != 0;
    else if (++arrivalHold_ > holdCount) {
        arrivalHold_ = 0;
        option_.arrived = 0;
    }
}

void CplungerApp::DerivePressures()
{
    Values& v = value_;
    v.staticPressure = v.absolutePressure - v.barometer;
    (option_.meterSeesLine == 1 ? v.line : v.tubing) = v.staticPressure;
    v.tubeLine = v.tubing - v.line;
    v.caseTube = v.casing - v.tubing;
    v.caseLine = v.casing - v.line;
    v.loadRatio = v.caseLine != 0 ? v.caseTube / v.caseLine : 0;

    if (option_.packerWell == 1) {
        option_.openOnLoadRatio = option_.closeOnLoadRatio = 0;
        option_.turnerPressure = TurnerPressure::Tubing;
    }
}

void CplungerApp::AverageCasing()
{
    constexpr u8 defaultWindow = 5;
    u8& window = option_.casingWindow;
    // An unusable window is rewritten in the setting itself, which keeps the sum below within the
    // samples and the divisor above 0.
    if (window == 0 || window > casingSamples_.size())
        window = defaultWindow;
    pushNewest(casingSamples_, value_.casing);

    Values& v = value_;
    v.casingAverage = std::accumulate(casingSamples_.begin(), casingSamples_.begin() + window, 0.0f) / window;
    // The slope is the change since the last pass: averages of 100 and then 103 give 3. The lowest
    // average takes in the present one, so a new low gives a rise of 0.
    v.casingSlope = v.casingAverage - std::exchange(v.previousCasingAverage, v.casingAverage);
    v.lowestCasingAverage = std::min(v.lowestCasingAverage, v.casingAverage);
    v.casingRise = v.casingAverage - v.lowestCasingAverage;
}

/// The slug and the multiplied Turner rate follow their inputs by a pass. The slug is reckoned in inches and feet
/// whatever the units of the tubing's register.
void CplungerApp::ComputeLift()
{
    Values& v = value_;
    const Slug slug = slugOnPlunger(internal_.caseTube, v.liquidGradient, internal_.tubingDiameter);
    v.slugHeight = slug.heightFt;
    v.slugVolume = slug.volumeBbl;

    internal_.turnerPressure = turnerPressure(option_.turnerPressure, v.tubing, v.casing, v.staticPressure);
    ToInternalUnits();
    ComputeTurner();
    ComputeFossGaul();
    v.turnerRateMultiplied = v.turnerMultiplier.limit * v.turnerRate;
    ConvertSourceFlow();
    v.fossGaulThreshold = v.fossGaulMultiplier.limit * v.fossGaulMaxCasing;
}

void CplungerApp::ToInternalUnits()
{
    internal_.caseTube = value_.caseTube;
    internal_.line = value_.line;
    internal_.tubingDiameter = value_.tubingDiameter;
    internal_.tubingLength = value_.tubingLength;
    internal_.compressibility = value_.compressibility;
    internal_.temperature = value_.temperature + rankineAtZeroFahrenheit;
}

void CplungerApp::ComputeTurner()
{
    internal_.turner = turnerRate({.pressurePsi = internal_.turnerPressure,
                                   .temperatureRankine = internal_.temperature,
                                   .compressibility = internal_.compressibility,
                                   .tubingDiameterInches = internal_.tubingDiameter,
                                   .liquidDensityLbmPerFt3 = value_.liquidDensity,
                                   .gasGravity = value_.gasGravity,
                                   .densityConstant = value_.densityConstant,
                                   .velocityConstant = value_.velocityConstant,
                                   .rateConstant = value_.rateConstant});
    value_.gasDensity = internal_.turner.gasDensityLbmPerFt3;
    value_.turnerArea = internal_.turner.areaFt2;
}

/// The tubing's area is in square inches, as the annulus, even where the tubing's register is in millimetres.
void CplungerApp::ComputeFossGaul()
{
    Values& v = value_;
    const FossGaulPressures pressures = fossGaulPressures({.slugVolumeBbl = v.slugVolume,
                                                           .linePsi = internal_.line,
                                                           .plungerPsi = v.plungerPressure,
                                                           .psiPerBarrel = v.pressurePerBarrel,
                                                           .gasFrictionLength = v.gasFrictionLength,
                                                           .tubingLength = internal_.tubingLength,
                                                           .tubingDiameterInches = internal_.tubingDiameter,
                                                           .tubingOuterDiameterInches = v.tubingOuterDiameter,
                                                           .casingDiameterInches = v.casingDiameter});
    v.annulusArea = pressures.annulusAreaIn2;
    v.tubingArea = pressures.tubingAreaIn2;
    v.fossGaulMinCasing = pressures.minCasingPsi;
    v.fossGaulMaxCasing = pressures.maxCasingPsi;
}

void CplungerApp::ConvertSourceFlow()
{
    option_.flowUnits = [this, slot = wiring_.flowRate.app] {
        const AppUnlock unlock(*this);
        return flowUnitsOfApp(slot);
    }();
    value_.turnerVelocity = internal_.turner.velocityFtPerS;
    value_.turnerRate = fromMmscfPerDay(internal_.turner.rateMmscfPerDay, option_.flowUnits);
}

void CplungerApp::WatchContractHour()
{
    LocalSeconds contractHour = 0;
    ReadIfWired(wiring_.contractHour, contractHour);
    time_.contractHour = contractHour;
    // The sum is made in 64 bits so that it can't wrap. A clock set back by up to an hour is
    // tolerated; beyond that the mark moves to the present contract hour, or no day would end
    // until the clock had caught up.
    const bool clockWentBack = u64{time_.now} + secondsPerHour < time_.contractHourSeen;
    if (clockWentBack)
        time_.contractHourSeen = contractHour;
    if (time_.contractHourSeen < contractHour) {
        time_.contractHourSeen = contractHour;
        option_.dayEnded = 1;
    }
}

void CplungerApp::ComputeHoldLimits()
{
    const s64 timedCycle = s64{time_.flow.limit} + time_.closed.limit;
    if (option_.totalCycle == TotalCycle::Automatic)
        time_.totalCycle.limit = asTimeLimit(timedCycle);
    if (const auto cycles = cyclesOf(option_.holdOnce)) {
        // The rest of the present cycle plus whole further ones: for 2 cycles of 660 with 100
        // elapsed, 3 * 660 - 100 = 1880. The switch to FixedTime keeps the next pass from
        // reckoning it again with a later elapsed time.
        time_.holdOnceLimit = asTimeLimit((*cycles + 1) * time_.totalCycle.limit - time_.totalCycle.elapsed);
        option_.holdOnce = HoldLength::FixedTime;
    }
    if (const auto cycles = cyclesOf(option_.recovery))
        time_.recoveryLimit = asTimeLimit(time_.closed.limit + *cycles * timedCycle);
}

void CplungerApp::StartRunVolume()
{
    value_.volumeReference = value_.accumulatedVolume;
    value_.runVolume = 0;
}

/// An accumulator that went down was reset, and counts on from there.
void CplungerApp::CountRunVolume()
{
    // A value that isn't finite would stay in the sum for good, so this reading is left out and
    // the reference kept.
    if (!std::isfinite(value_.accumulatedVolume))
        return;
    if (value_.accumulatedVolume > value_.volumeReference)
        value_.runVolume += value_.accumulatedVolume - value_.volumeReference;
    // With a reference of 1000, a fall to 5 adds nothing, and the next reading of 8 adds 3.
    value_.volumeReference = value_.accumulatedVolume;
}

} // namespace qd
