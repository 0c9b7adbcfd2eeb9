#pragma once

#include "gasprops/Aga8Equation.h"
#include "gasprops/speedofsound/Aga10State.h"

namespace qd {

/// The equation of state behind a `CAga10State`. It remembers the gas and the conditions that it last solved for.
class CAga10Detail {
public:
    /// Brings the block's molar mass, compressibilities and densities up to date with its inputs.
    void Compute(CAga10State& state);

    /// At the flowing temperature and any density, in kmol/m3. The functions below share what they need of the
    /// density, so that several of them at one density cost little more than one.
    using Density = aga8::ReducedDensity<double>;
    Density AtDensity(double density) const { return isotherm_.at(density); }
    double ComputeZ(double density) const { return ComputeZ(AtDensity(density)); }
    double ComputeZ(const Density& at) const { return 1 + isotherm_(at); }
    double ZDerivativeD(const Density& at) const { return isotherm_.slope(at); }
    double ZDerivativeT(const Density& at) const { return firstDerivative_(at); }
    double ZSecondDerivativeT(const Density& at) const { return secondDerivative_(at); }

    /// The same, less 1 for Z, summed over the densities of `sum` with their weights.
    using DensitySum = aga8::DensitySum<double>;
    double ZMinusOne(const DensitySum& sum) const { return isotherm_(sum); }
    double ZDerivativeT(const DensitySum& sum) const { return firstDerivative_(sum); }
    double ZSecondDerivativeT(const DensitySum& sum) const { return secondDerivative_(sum); }

    /// The natural logarithm of each of the block's fractions as they were last given, for the entropy of mixing;
    /// 0 where a fraction is not positive.
    const Aga8Fractions<double>& LogFractions() const { return logFractions_; }

private:
    struct Solution {
        double Z, molarDensity, massDensity;
    };

    bool CompositionChanged(const CAga10State& state) const { return state.fractions != fractions_; }
    void CharacterizeMixture(CAga10State& state);
    void ComputeTemperatureTerms(double kelvin);
    Solution SolveDensity(CAga10State& state, double kelvin, double pascal) const;
    static void ComputeRelativeDensity(CAga10State& state);

    bool valid_ = false; ///< whether what follows, and the block's results, can be built on
    Aga8Fractions<double> fractions_{};
    Aga8Fractions<double> logFractions_{};
    double basePa_ = 0;
    double baseKelvin_ = 0;
    double flowingPa_ = 0;
    double termsKelvin_ = 0;

    aga8::Mixture<double> mixture_{};
    aga8::Isotherm<double> isotherm_;
    aga8::Isotherm<double, 1> firstDerivative_;
    aga8::Isotherm<double, 2> secondDerivative_;
};

} // namespace qd
