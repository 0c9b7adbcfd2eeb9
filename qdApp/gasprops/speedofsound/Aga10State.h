#pragma once

#include "gasprops/GasComposition.h"

#include <memory>

namespace qd {

class CAga10Detail;

enum class Aga10Status : s32 {
    NotRun = 0,
    Normal = 9000,
    NegativeCompressibility = 9003,
    IterationLimit = 9004,
    PressureNotRising = 9005,
};

/// Speed of sound and heat capacities by AGA Report No. 10: the inputs and results of a run, and the engine that
/// remembers what need not be solved again. For one thread at a time.
struct CAga10State {
    Aga10Status status = Aga10Status::NotRun; ///< of the last density that was solved
    bool force = false;                       ///< makes the next run compute everything

    Aga8Fractions<double> fractions{}; ///< expected to sum to 1: the ideal-gas sums take them as they stand
    double basePa = 0;
    double baseKelvin = 0;
    double flowingPa = 0;
    double flowingKelvin = 0;

    double molarMass = 0; ///< kg/kmol
    double Zb = 0;
    double Zf = 0;
    double Fpv = 0;
    double baseMolarDensity = 0; ///< kmol/m3
    double flowingMolarDensity = 0;
    double baseMassDensity = 0; ///< kg/m3
    double flowingMassDensity = 0;
    double idealRelativeDensity = 0;
    double realRelativeDensity = 0;

    /// At flowing conditions. All 0 when there is no gas, or it has no density.
    struct Thermodynamics {
        double idealEnthalpy = 0; ///< J/kg
        double enthalpy = 0;      ///< J/kg
        double entropy = 0;       ///< J/(kg K), as are the heat capacities
        double idealCp = 0;
        double Cp = 0;
        double Cv = 0;
        double k = 0; ///< Cp / Cv
        double isentropicExponent = 0;
        double speedOfSound = 0;         ///< m/s
        double criticalFlowFunction = 0; ///< not computed
    } thermo;

    CAga10State();
    ~CAga10State();

    /// Stores the inputs and runs.
    double SpeedOfSound(double baseK, double basePascal, double flowingK, double flowingPascal,
                        CompositionView percent);
    /// The speed of sound in m/s. It is computed from whatever density the search reached: see `status`.
    double Run();
    /// Drops the engine, so that the next run starts afresh.
    void Release();

private:
    std::unique_ptr<CAga10Detail> detail_;
};

} // namespace qd
