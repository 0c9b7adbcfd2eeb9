#pragma once

#include "measurement/RunFixture.h"
#include "sumeters/cone/SuConeApp.h"

namespace qd::test {

/// Registers of the cone run that several of its tests use.
namespace coneRun {
constexpr AppRegister coneType{6, 4};                  ///< u8
constexpr AppRegister pointCount{6, 5};                ///< u8, of the coefficient table
constexpr AppRegister coneReferenceTemperature{7, 43}; ///< f32
constexpr AppRegister pipeReferenceTemperature{7, 44}; ///< f32
constexpr AppRegister fixedDifferential{7, 78};        ///< f32
} // namespace coneRun

/// A cone of 2.9 in in a 4.026 in pipe, on a gas of relative density 0.6 at 500 psia, 60 deg F and 100 inH2O, with
/// the fixed flow coefficient 0.80 and Y, without Fpv.
struct Cone : RunFixture {
    Cone() : RunFixture(addConeApps, AppType::ConeRun)
    {
        connect(1, at(coneRun::fixedDifferential));
        set(coneRun::fixedDifferential, 100);
        set(3, 78, 500);
        set(3, 4, 60);
        set(6, 0, 0x20); // upstream tap, fixed coefficient
        set(6, 8, 2);
        set(coneRun::coneReferenceTemperature, 68);
        set(coneRun::pipeReferenceTemperature, 68);
        set(7, 9, 4.026);
        set(7, 8, 2.9);
        set(3, 12, 0.80);
        set(3, 14, 9.25);
        set(3, 15, 6.2);
        set(3, 20, 0.6);
        set(7, 13, 1.3);
        set(7, 14, 0.0103);
    }
};

} // namespace qd::test
