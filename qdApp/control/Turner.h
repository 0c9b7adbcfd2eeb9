#pragma once

#include "platform/Bytes.h"

/// \file
/// The least gas rate that carries droplets of liquid up a well's tubing: Turner, Hubbard and Dukler, "Analysis and
/// Prediction of Minimum Flow Rate for the Continuous Removal of Liquids from Gas Wells", JPT, November 1969.

namespace qd {

constexpr float rankineAtZeroFahrenheit = 459.67f;

/// The defaults are those for water.
struct TurnerInputs {
    float pressurePsi = 0;
    float temperatureRankine = 0;
    float compressibility = 0;
    float tubingDiameterInches = 0;
    float liquidDensityLbmPerFt3 = 67.0f;
    float gasGravity = 0.6f;
    float densityConstant = 2.699f;
    float velocityConstant = 5.321f;
    float rateConstant = 3.067f;
};

struct TurnerRate {
    float areaFt2 = 0;
    float gasDensityLbmPerFt3 = 0;
    float velocityFtPerS = 0;
    float rateMmscfPerDay = 0;
};

/// Velocity and rate are 0 unless the gas has a density above 0 and below the liquid's.
TurnerRate turnerRate(const TurnerInputs& well);

/// Which pressure the rate is worked out for. Any other code counts as the second.
enum class TurnerPressure : u8 { Tubing, CasingLessStatic, Casing };
float turnerPressure(TurnerPressure choice, float tubing, float casing, float staticPressure);

/// The units of a meter run's flow rate, as its register 0.42 gives them. Only the low two bits count.
enum class FlowUnits : u8 { ScfPerHour, McfPerDay, McfPerHour, MmcfPerDay };
constexpr FlowUnits flowUnitsOfCode(u32 code)
{
    return static_cast<FlowUnits>(code % 4);
}
float fromMmscfPerDay(float rate, FlowUnits to);

} // namespace qd
