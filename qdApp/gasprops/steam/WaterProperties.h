#pragma once

#include <cstdint>

/// \file
/// Density and viscosity of water and steam, for meters of either. Single precision.

namespace qd::steam {

/// The value at x of the straight line through (x1, y1) and (x2, y2); y1 when the two share their x.
float interpolateLinear(float x1, float y1, float x2, float y2, float x);

/// Which limit of the density table an input was held at.
enum WaterRange : std::uint32_t {
    PressureAboveTable = 0x080,
    PressureBelowTable = 0x100,
    TemperatureAboveTable = 0x200,
    TemperatureBelowTable = 0x400,
};

struct WaterDensity {
    float lbmPerFt3;
    std::uint32_t rangeFlags; ///< WaterRange bits; 0 inside the table
};

/// From the density table, with the inputs held to its range. A point within half a degree of the saturation line
/// is moved half a degree away from it, to the side where it lies; a liquid point is interpolated from liquid values
/// only and a vapour point from vapour values.
WaterDensity lookupWaterDensity(float degF, float psia);

/// What a meter takes for the density of the water that flows.
struct WaterDensityChoice {
    bool useFixed = false;
    bool useFixedOnError = false;
    float fixedLbmPerFt3 = 0;
};

struct FlowingWaterDensity {
    float lbmPerFt3;
    bool outOfTable; ///< the inputs lay outside the table, whichever density was taken
};
FlowingWaterDensity flowingWaterDensity(float degF, float psia, const WaterDensityChoice& choice);

struct WaterViscosity {
    float centipoise; ///< 1 when out of range
    bool inRange;
};

/// The viscosity of water and steam by the IAPWS formulation of 1985. In range above 0 and below 1073.15 K and
/// 1000 bar.
WaterViscosity waterViscosity(float kelvin, float bar, float kgPerM3);

} // namespace qd::steam
