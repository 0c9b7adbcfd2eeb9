#pragma once

#include "measurement/orifice/OrificeFixture.h"
#include "sumeters/nist14/SuNist14App.h"

#include <cmath>

namespace qd::test {

/// A NIST14 run that reads its own fixed differential with its static pressure taken upstream, the calculated Cd and
/// Y, in the default units: inches, psia, inH2O, deg F, cP, kg/m3 and lbm/h.
struct Nist14Run : OrificeFixture {
    explicit Nist14Run(AppType type = AppType::Nist14GasRun) : OrificeFixture(addNist14Apps, type)
    {
        connect(1, at(7, 55));
        set(0, 7, 40);
        set(0, 8, 2);
    }

    /// Mole percent by component, in the order of registers 3.21 on: N2, CO2, H2S, H2O, He, C1, C2, C3, nC4, iC4,
    /// nC5, iC5, C6, C7, ...
    void setComposition(std::initializer_list<std::pair<u32, double>> components)
    {
        for (u32 i = 0; i < 21; ++i)
            set(3, 21 + i, 0);
        for (const auto& [component, percent] : components)
            set(3, 21 + component, percent);
    }

    /// The gas of the reference figures through a 2 inch plate in a 4.026 inch pipe, at 100 inH2O, 870.2265 psia and
    /// 62.33 deg F, with k 1.5358 and 0.01222 cP; base conditions 14.69595 psia and 59 deg F.
    void startReferenceGas()
    {
        setComposition({{0, 0.3},
                        {1, 0.6},
                        {5, 96.5},
                        {6, 1.8},
                        {7, 0.45},
                        {8, 0.1},
                        {9, 0.1},
                        {10, 0.03},
                        {11, 0.05},
                        {12, 0.07}});
        set(7, 9, 4.026);
        set(7, 8, 2.0);
        set(7, 55, 100);
        set(3, 78, 870.2265);
        set(3, 4, 62.33);
        set(7, 13, 1.5358);
        set(7, 14, 0.01222);
        set(7, 10, 14.69595);
        set(7, 11, 59);
    }

    /// The liquid of the reference figures through a 1.5 inch plate in a 3.068 inch pipe, at 100 inH2O,
    /// 290.0755 psia and 116.33 deg F, with 0.2158 cP.
    void startReferenceLiquid()
    {
        setComposition({{8, 4}, {10, 26}, {11, 28}, {12, 27}, {13, 15}});
        set(7, 9, 3.068);
        set(7, 8, 1.5);
        set(7, 55, 100);
        set(3, 78, 290.0755);
        set(3, 4, 116.33);
        set(7, 14, 0.2158);
    }

    /// Three calculation periods: the last is measured with the settings written before, and takes its isentropic
    /// exponent and viscosity from one that was measured with them too.
    void measure() { device.step(16); }

    /// A setting written now is in every second of the calculation period that follows, none of the one before.
    void atPeriodStart()
    {
        stepToEndOf(5);
        device.step(1); // that last second of the period is measured in this tick
    }

    /// The reference figures' flows are for their own flowing density: a flow goes as the root of the density.
    double atReferenceDensity(double flow, double referenceDensity) const
    {
        return flow * std::sqrt(referenceDensity / get(32, 19));
    }

    static constexpr double gasDensity = 47.494;     // kg/m3
    static constexpr double liquidDensity = 617.303; // kg/m3
};

struct Nist14Liquid : Nist14Run {
    Nist14Liquid() : Nist14Run(AppType::Nist14LiquidRun) {}
};

} // namespace qd::test
