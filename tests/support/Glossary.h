#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// Registers of the apps as a technician's documents name them, for tests. Written apart from the apps' published
/// headers (`<folder>/<App>Registers.h`), so that a test that sets up one app through this glossary and watches
/// another that names the register from its header fails when either number is wrong.

namespace qd::test::glossary {

/// Of every meter run.
namespace meterRun {
constexpr AppRegister holdInputs{0, 3};          ///< u8, not 0 while the run holds its inputs
constexpr AppRegister volumeUnits{0, 42};        ///< u8
constexpr AppRegister staticPressure{3, 0};      ///< f32
constexpr AppRegister temperature{3, 3};         ///< f32
constexpr AppRegister barometricPressure{3, 16}; ///< f32
} // namespace meterRun

/// Of every valve control app.
namespace valveApp {
constexpr AppRegister featureWord{1, 0}; ///< u16
constexpr AppRegister modeWord{1, 2};    ///< u16
} // namespace valveApp

/// Of every transmitter app.
namespace transmitters {
constexpr AppRegister values{205, 0};      ///< StatusFloat, three a device: DP, SP and temperature
constexpr AppRegister displayHold{217, 0}; ///< u8, three a device
constexpr AppRegister deviceCount{255, 0}; ///< u8
} // namespace transmitters

/// Of the system app, in slot 0.
namespace systemApp {
constexpr RegAddr stationId{0, 0, 4};              ///< text
constexpr RegAddr inputUnderCalibration{0, 13, 0}; ///< address
} // namespace systemApp

} // namespace qd::test::glossary
