#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the NIST14 gas and liquid runs beside those of every run (measurement/TubeRegisters.h) and those
/// of every differential-pressure run (measurement/MeterResults.h). A header alone.

namespace qd::Nist14Register {

constexpr AppRegister column{31, 3};             ///< u8, the column of the property table for k and the viscosity
constexpr AppRegister propertyOptions{31, 4};    ///< u8, bit 0 k and viscosity by the engine, bit 1 last good on error
constexpr AppRegister reynoldsNumber{32, 18};    ///< f32, of the pipe in the last period
constexpr AppRegister flowingDensity{32, 19};    ///< f32, of the last period, units row 8
constexpr AppRegister flowingProperties{32, 24}; ///< f32, the first of 36: 12 properties, each whole, liquid, vapour
constexpr AppRegister baseProperties{32, 64};    ///< f32, likewise at base conditions
constexpr AppRegister baseStatus{34, 0};         ///< u32, of the engine's last call at base conditions
constexpr AppRegister flowingStatus{34, 1};      ///< u32, of the engine's last call at flowing conditions
constexpr AppRegister queueDepth{34, 2};         ///< u32, seconds sampled and not yet measured

} // namespace qd::Nist14Register
