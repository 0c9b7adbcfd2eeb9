#pragma once

#include <array>
#include <cstddef>

/// \file
/// The water-and-steam density table of the nozzle meter run, in US customary units. Each grid point holds the
/// density of water when its temperature is below the saturation temperature at its pressure, else that of steam.

namespace qd::steam {

constexpr std::size_t gridPressureCount = 63;
constexpr std::size_t gridTemperatureCount = 29;

/// Both axes ascend.
extern const std::array<float, gridPressureCount> gridPressuresPsia;
extern const std::array<float, gridTemperatureCount> gridTemperaturesDegF;

/// By temperature row, then pressure column. Generated from IAPWS-IF97.
extern const std::array<std::array<float, gridPressureCount>, gridTemperatureCount> gridDensitiesLbmPerFt3;

/// The saturation line at each pressure of the grid.
struct SaturationPoint {
    float degF;
    float liquidLbmPerFt3;
    float vapourLbmPerFt3;
};
extern const std::array<SaturationPoint, gridPressureCount> saturationLine;

} // namespace qd::steam
