#pragma once

#include "framework/AppTypes.h"
#include "measurement/TubeRegisters.h"

#include <optional>

/// \file
/// Where each kind of meter run keeps the results that other apps take: valve control, plunger lift, gas lift, the
/// web and the transmitter interface read a run through these names and never by number. A header alone.
///
/// The registers that every run has, wherever it is (pressure, temperature, the hold, the sources of its inputs), are
/// in TubeRegisters.h.

namespace qd {

/// A differential-pressure run (orifice, cone, wedge, nozzle, NIST14) in its array 7, all f32.
namespace DifferentialResults {

constexpr AppRegister differentialPressure{7, 0}; ///< of the second, in the DP units
constexpr AppRegister flowRate{7, 4};             ///< per hour, as stored
constexpr AppRegister meterFactor{7, 15};         ///< C'
constexpr AppRegister pressureSum{7, 16};         ///< of the last minute's static pressures
constexpr AppRegister pressureCount{7, 17};       ///< seconds in that sum
constexpr AppRegister shownFlowRate{7, 19};       ///< in the rate units that the run shows
constexpr AppRegister accumulatedVolume{7, 21};   ///< as shown
constexpr AppRegister volumeToday{7, 22};         ///< as shown
constexpr AppRegister volumeYesterday{7, 23};     ///< as shown
constexpr AppRegister compressibility{7, 31};     ///< Fpv

} // namespace DifferentialResults

/// A linear run (turbine, rotary, ultrasonic, Coriolis, liquid by pulses) in its array 7, all f32.
namespace LinearResults {

constexpr AppRegister pulses{7, 0};            ///< of the last closed flow period
constexpr AppRegister shownFlowRate{7, 6};     ///< in the rate units that the run shows
constexpr AppRegister volumeToday{7, 7};       ///< as shown
constexpr AppRegister accumulatedVolume{7, 8}; ///< as shown
constexpr AppRegister volumeYesterday{7, 9};   ///< as shown
constexpr AppRegister meterFactor{7, 19};      ///< C'
constexpr AppRegister flowPeriodVolume{7, 20}; ///< uncorrected, of the last flow period
constexpr AppRegister pressureSum{7, 21};      ///< of the last flow period's static pressures
constexpr AppRegister pressureCount{7, 22};    ///< seconds in that sum
constexpr AppRegister flowRate{7, 23};         ///< per hour, as stored
constexpr AppRegister compressibility{7, 39};  ///< Fpv squared

} // namespace LinearResults

/// The liquid runs by differential pressure in fixed units keep their rate apart.
namespace LiquidResults {

constexpr AppRegister flowRate{7, 17}; ///< per hour, as stored
/// The rate of the liquid run by pulses, which its chart shows.
constexpr AppRegister pulsedFlowRate{36, 65};

} // namespace LiquidResults

/// One kind of run's results. A result that the kind has not is empty.
struct MeterResults {
    std::optional<AppRegister> differentialPressure;
    std::optional<AppRegister> pulses;
    std::optional<AppRegister> flowPeriodVolume;
    AppRegister flowRate;
    AppRegister shownFlowRate;
    AppRegister meterFactor;
    AppRegister pressureSum, pressureCount;
    AppRegister accumulatedVolume, volumeToday, volumeYesterday;
    AppRegister compressibility;
};

namespace meter_results {

constexpr MeterResults differential{
    .differentialPressure = DifferentialResults::differentialPressure,
    .flowRate = DifferentialResults::flowRate,
    .shownFlowRate = DifferentialResults::shownFlowRate,
    .meterFactor = DifferentialResults::meterFactor,
    .pressureSum = DifferentialResults::pressureSum,
    .pressureCount = DifferentialResults::pressureCount,
    .accumulatedVolume = DifferentialResults::accumulatedVolume,
    .volumeToday = DifferentialResults::volumeToday,
    .volumeYesterday = DifferentialResults::volumeYesterday,
    .compressibility = DifferentialResults::compressibility,
};

constexpr MeterResults linear{
    .pulses = LinearResults::pulses,
    .flowPeriodVolume = LinearResults::flowPeriodVolume,
    .flowRate = LinearResults::flowRate,
    .shownFlowRate = LinearResults::shownFlowRate,
    .meterFactor = LinearResults::meterFactor,
    .pressureSum = LinearResults::pressureSum,
    .pressureCount = LinearResults::pressureCount,
    .accumulatedVolume = LinearResults::accumulatedVolume,
    .volumeToday = LinearResults::volumeToday,
    .volumeYesterday = LinearResults::volumeYesterday,
    .compressibility = LinearResults::compressibility,
};

/// A liquid run by differential pressure in fixed units: the differential layout, with the rate as stored at 7.17.
/// That index is also the differential layout's pressure count, which the valve still reads there.
constexpr MeterResults differentialLiquid = [] {
    MeterResults results = differential;
    results.flowRate = LiquidResults::flowRate;
    return results;
}();

} // namespace meter_results

/// Where a run of `type` keeps its results; null for a type that is no meter run.
inline const MeterResults* meterResultsOf(AppType type)
{
    if (!isInCategory(type, AppCategory::Measurement))
        return nullptr;
    if (isInCategory(type, AppCategory::Linear))
        return &meter_results::linear;
    // A liquid run in selectable units stands on the orifice run's registers, where 7.17 counts the seconds of the
    // last minute: its rate is where the gas run's is.
    if (isInCategory(type, AppCategory::Liquid) && !isInCategory(type, AppCategory::SelectableUnits))
        return &meter_results::differentialLiquid;
    return &meter_results::differential;
}

} // namespace qd
