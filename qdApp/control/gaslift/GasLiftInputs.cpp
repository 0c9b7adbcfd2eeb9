/*
 * Gathers the inputs of a pass and works out from them the rates that the cycle steers by.
 * RefreshInputs reads production first, then injection, then the well, and computes the critical
 * rate last; the order matters, since the injection rate is converted to the production units and
 * the critical rate needs pressures, temperature and tubing size. Measured inputs go through
 * ReadInput, which can leave a value as it was; links and settings go through ReadIfSet, which
 * does not hold. The results lie in config_, where MakeUpRate and PercentOfCritical find them.
 */
#include "control/HeldInput.h"
#include "control/PassSources.h"
#include "control/Turner.h"
#include "control/gaslift/GasLiftApp.h"
#include "framework/Registers.h"
#include "qdCommon/Time.h"

#include <cmath>
#include <utility>

namespace qd {

using namespace gaslift;

namespace {

/// A meter run stores its rate in SCF an hour; the critical rate is worked out in the run's units, 0 SCF/h,
/// 1 MCF/d, 2 MCF/h or 3 MMCF/d, and the measured rates must be in the same for the two to be compared.
float fromScfPerHour(float rate, FlowUnits to)
{
    // A day has 24 hours, so 24 / 1000 and 24 / 1000000: 50000 SCF/h is 1200 MCF/d, 50 MCF/h or
    // 1.2 MMCF/d. The remainder keeps the index inside the table.
    constexpr float factors[] = {1.0f, 0.024f, 0.001f, 0.000024f};
    return rate * factors[static_cast<u8>(to) % std::size(factors)];
}

/// Used when the flowing temperature is in degrees F.
constexpr float rankineOffset = rankineAtZeroFahrenheit;

/// A broken transmitter or setting must not reach the valve: such a rate counts as none.
float finiteOrZero(float rate)
{
    return std::isfinite(rate) ? rate : 0;
}

} // namespace

/// Reads another app's value with the lock dropped. True when the value was read afresh: a held input, or one that
/// is not wired, keeps what it had.
bool cGas_Lift_App::ReadInput(RegAddr source, float& value)
{
    return !isNullRegAddr(source) && !readUnlessHeld(*this, sources_, source, value);
}

template <class T>
void cGas_Lift_App::ReadIfSet(RegAddr source, T& value)
{
    using Read = std::conditional_t<std::is_enum_v<T>, u32, T>;
    // Without an address the value is untouched, so callers that need a default set it before the
    // call.
    if (isNullRegAddr(source))
        return;
    const std::optional<Read> reading = [&] {
        const AppUnlock unlock(*this);
        return sources_.read<Read>(source);
    }();
    // A failed read stores zero or an empty text, not the old value. The lock is held again by
    // now; it was dropped for the read alone.
    value = static_cast<T>(reading.value_or(Read{}));
}

void cGas_Lift_App::RefreshInputs()
{
    sources_.startPass();
    if (std::exchange(run_.firstPass, false)) {
        // The links must be filled before the reads below, which go through them.
        FillLinksFromSlots();
        config_.state = State::Reset;
        PushLogRecord();
        WriteLog();
        // The reset is logged here, and only here.
        run_.lastLoggedState = static_cast<u32>(State::Reset);
    }
    config_.now = nowSeconds();
    if (config_.enable == 0)
        return;
    ReadProduction();
    ReadInjection();
    ReadWell();
    ComputeCriticalRate();
}

void cGas_Lift_App::ReadProduction()
{
    Config& c = config_;
    Values& v = c.value;
    const Sources& s = c.source;
    // 3, MMCF/d, stands when no meter run is linked. The remainder brings any code read into 0 to
    // 3.
    c.productionUnits = 3;
    ReadIfSet(links_.productionUnits, c.productionUnits);
    c.productionUnits %= 4;
    const FlowUnits units = flowUnitsOfCode(c.productionUnits);

    ReadInput(s.pressure, v.productionPressure);
    ReadInput(s.dp, v.productionDp);
    ReadInput(s.temperature, v.productionTemperature);
    // Converted only when read afresh: a held rate is already in the run's units, and 1200 MCF/d
    // would shrink to 28.8 if converted again.
    if (ReadInput(s.flowRate, v.productionRate))
        v.productionRate = fromScfPerHour(v.productionRate, units);
    ReadInput(s.volume, v.productionVolume);
    ReadInput(s.volumeToday, v.productionToday);
    ReadInput(s.volumeYesterday, v.productionYesterday);
    ReadIfSet(s.basePressure, v.basePressure);
    ReadIfSet(s.compressibility, v.compressibility);
    ReadIfSet(s.contractTime, c.contractTime);
    ReadIfSet(links_.productionText, c.productionText);
}

void cGas_Lift_App::ReadInjection()
{
    Config& c = config_;
    Values& v = c.value;
    const Sources& s = c.source;
    // The injection rate is compared with the production rate, and so is given in its units.
    if (ReadInput(s.injectionRate, v.injectionRate))
        v.injectionRate = fromScfPerHour(v.injectionRate, flowUnitsOfCode(c.productionUnits));
    ReadInput(s.injectionVolume, v.injectionVolume);
    ReadInput(s.injectionToday, v.injectionToday);
    ReadInput(s.injectionYesterday, v.injectionYesterday);
    ReadInput(c.injectionPressureSource, c.injectionPressure);
    // These differences make sense only because both rates are in the same units by now.
    c.netToday = v.productionToday - v.injectionToday;
    c.netYesterday = v.productionYesterday - v.injectionYesterday;
    c.netRate = v.productionRate - v.injectionRate;

    c.injectionUnits = 3;
    ReadIfSet(links_.injectionUnits, c.injectionUnits);
    ReadIfSet(links_.injectionText, c.injectionText);
    if (!isNullRegAddr(c.injectionPressureSource))
        c.injectionDifferential = c.injectionPressure - v.basePressure;
    if (!isNullRegAddr(links_.valvePosition)) {
        constexpr float percentPerHundredth = 0.01f;
        float hundredths = 0;
        ReadIfSet(links_.valvePosition, hundredths);
        v.valvePosition = hundredths * percentPerHundredth;
    }
}

void cGas_Lift_App::ReadWell()
{
    Config& c = config_;
    Values& v = c.value;
    const Links& l = links_;
    ReadInput(c.source.casingPressure, v.casingPressure);
    ReadInput(c.source.tubingPressure, v.tubingPressure);
    ReadIfSet(l.tubingLength, v.tubingLength);
    ReadIfSet(l.tubingDiameter, v.tubingDiameter);
    ReadIfSet(l.turnerMode, c.turnerMode);
    ReadIfSet(l.plungerType, c.plungerType);
    // Set anew each pass, so that a plunger link taken away shows as Unlinked and not as the last
    // state read.
    c.plungerState = PlungerState::Unlinked;
    ReadIfSet(l.plungerState, c.plungerState);
    ReadIfSet(l.plungerValve, c.plungerValve);
    ReadIfSet(l.arrivalStatus, c.arrivalStatus);
    ReadIfSet(l.maxTimer, c.plungerMaxTimer);
    ReadIfSet(l.timer, c.plungerTimer);
    ReadIfSet(c.slowLimitSource, c.slowLimit);
    ReadIfSet(l.arrivalTimer, run_.arrivalTimer);

    u32 tripped = 0;
    ReadIfSet(l.shutdownLatch, tripped);
    // The sense is turned round: a latch of 0 gives 1, running, and any other value gives 0, on
    // which RunCycle stops the gas.
    c.shutdownStatus = tripped == 0 ? 1 : 0;
}

void cGas_Lift_App::ComputeCriticalRate()
{
    Config& c = config_;
    Values& v = c.value;
    const TurnerPressure choice =
        c.turnerMode <= 2 ? static_cast<TurnerPressure>(c.turnerMode) : TurnerPressure::CasingLessStatic;
    run_.turnerPressure = turnerPressure(choice, v.tubingPressure, v.casingPressure, v.productionPressure);
    run_.linePressure = v.productionPressure - v.basePressure;

    const TurnerRate turner = turnerRate({
        .pressurePsi = run_.turnerPressure,
        .temperatureRankine = v.productionTemperature + rankineOffset,
        .compressibility = v.compressibility,
        .tubingDiameterInches = v.tubingDiameter,
        .liquidDensityLbmPerFt3 = v.liquidDensity,
        .gasGravity = v.gasGravity,
        .densityConstant = v.densityConstant,
        .velocityConstant = v.velocityConstant,
        .rateConstant = v.rateConstant,
    });
    v.tubingArea = turner.areaFt2;
    v.gasDensity = turner.gasDensityLbmPerFt3;
    v.criticalVelocity = turner.velocityFtPerS;
    v.criticalRate = finiteOrZero(fromMmscfPerDay(turner.rateMmscfPerDay, flowUnitsOfCode(c.productionUnits)));
    // The state is the one that the cycle last left. In the afterflow its own multiplier counts: a
    // critical rate of 500 at 120 % gives 600.
    const float multiplier = c.state == State::Afterflow ? v.afterflowMultiplier : v.criticalMultiplier;
    constexpr float perPercent = 0.01f;
    v.multipliedCriticalRate = finiteOrZero(v.criticalRate * multiplier * perPercent);
}

float cGas_Lift_App::MakeUpRate() const
{
    const Values& v = config_.value;
    if (config_.fullCritical != 0)
        return v.multipliedCriticalRate;
    constexpr float perPercent = 0.01f;
    // The shortfall, plus the share of the present injection that the production rate already
    // contains. With 600 wanted, 500 produced, 200 injected and a credit of 100 %, it is 200 + 100
    // = 300. A negative result is left for SetOutput to cut to 0.
    return finiteOrZero(config_.injectionCredit * v.injectionRate * perPercent +
                        (v.multipliedCriticalRate - v.productionRate));
}

float cGas_Lift_App::PercentOfCritical() const
{
    const Values& v = config_.value;
    // Measured against the critical rate without its multiplier: 450 of 500 is 90 %. The test
    // avoids a division by zero when no critical rate could be computed.
    return v.criticalRate == 0 ? 0 : v.productionRate / v.criticalRate * 100;
}

} // namespace qd
