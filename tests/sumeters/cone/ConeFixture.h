#pragma once

#include "measurement/RunFixture.h"
#include "measurement/orifice/OrificeFixture.h"
#include "sumeters/SuUnitFactors.h"
#include "sumeters/cone/SuConeApp.h"
#include "units/UnitsRegisters.h"

namespace qd::test {

/// Registers of the cone run that several of its tests use.
namespace coneRun {
constexpr AppRegister coneType{6, 4};                  ///< u8
constexpr AppRegister pointCount{6, 5};                ///< u8, of the coefficient table
constexpr AppRegister coneReferenceTemperature{7, 43}; ///< f32
constexpr AppRegister pipeReferenceTemperature{7, 44}; ///< f32
constexpr AppRegister fixedDifferential{7, 78};        ///< f32
constexpr AppRegister rateHighLimit{7, 24};            ///< f32
constexpr AppRegister rateLowLimit{7, 25};             ///< f32
constexpr AppRegister heatingValueByMass{6, 14};       ///< u8
constexpr AppRegister dpHighErrorLimit{7, 121};        ///< f32
constexpr AppRegister tapType{6, 16};                  ///< u8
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

/// A cone run with a three-point table, its rates shown in cubic metres.
struct ConeRecords : OrificeFixture {
    ConeRecords() : OrificeFixture(addConeApps, AppType::ConeRun)
    {
        set(DpRegister::pipeDiameter, 4.026);
        set(DpRegister::orificeDiameter, 2.9);
        set(coneRun::coneReferenceTemperature, 68);
        set(coneRun::pipeReferenceTemperature, 70);
        set(coneRun::heatingValueByMass, 1);
        set(coneRun::fixedDifferential, 55);
        set(coneRun::dpHighErrorLimit, 300);
        set(coneRun::coneType, 1);
        const double points[][2] = {{1e6, 0.79}, {2e6, 0.80}, {3e6, 0.81}};
        set(coneRun::pointCount, 3);
        for (u32 i = 0; i < 3; ++i) {
            set(7, 81 + 2 * i, points[i][0]);
            set(7, 82 + 2 * i, points[i][1]);
        }
        set(UnitsRegister::code.next(SuRow::rate), UnitCode::cubicMetre);
        set(UnitsRegister::code.next(SuRow::shownRate), UnitCode::cubicMetre);
        set(AppRegister{UnitsArray::prefixOn, SuRow::shownRate}, 0);
        set(AppRegister{UnitsArray::timeBaseCode, SuRow::shownRate}, 3);
        set(coneRun::rateHighLimit, 1234.5);
        set(coneRun::rateLowLimit, 12.5);
    }

    /// What host software sends back: the common part, the taps without their length, and the cone's section with
    /// the byte that the download has before the points.
    static std::vector<u8> coneDownloadFrom(ConstBytes record, bool iso)
    {
        const size_t cone = iso ? 333 : 318;
        auto sent = downloadFrom(record, 318);
        if (iso)
            sent.insert(sent.end(), record.begin() + 320, record.begin() + 333);
        sent.insert(sent.end(), record.begin() + cone, record.begin() + cone + 3);
        sent.push_back(0);
        sent.insert(sent.end(), record.begin() + cone + 3, record.begin() + cone + 170);
        return sent;
    }

    std::vector<float> registers()
    {
        std::vector<float> values;
        using namespace coneRun;
        constexpr AppRegister secondPointReynolds{7, 83}, thirdPointCoefficient{7, 86};
        for (const AppRegister reg :
             {rateHighLimit, rateLowLimit, coneReferenceTemperature, pipeReferenceTemperature, heatingValueByMass,
              coneType, pointCount, secondPointReynolds, thirdPointCoefficient, fixedDifferential, dpHighErrorLimit,
              tapType, DpRegister::pipeDiameter})
            values.push_back(static_cast<float>(get(reg)));
        return values;
    }
};

} // namespace qd::test
