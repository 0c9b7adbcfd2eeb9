#pragma once

#include "gasprops/FpvCoefficients.h"

#include <cmath>

namespace qd {

/// The mixing rules of the five-component virial model at one temperature, for SGERG-88 (`double`) and the AGA-8 gross
/// methods (`float`). Roots are taken in single precision by both.
template <class Real>
struct GrossVirials {
    const FpvCoefficients& k;
    Real kelvin;
    Real xCH, xN2, xCO2, xH2 = 0, xCO = 0;

    /// From the hydrocarbon's own coefficient. NaN when that and carbon dioxide's differ in sign.
    Real mixtureB(Real bCH) const
    {
        const Real bN2 = at(k.bN2);
        const Real bCO2 = at(k.bCO2);
        const Real bCHN2 = (Real(k.bFactorN2) + Real(1.875e-5) * (320 - kelvin) * (320 - kelvin)) * (bCH + bN2) / 2;
        const Real bCHCO2 = Real(k.bFactorCO2) * std::sqrt(static_cast<float>(bCH * bCO2));
        const Real pure =
            xCH * xCH * bCH + xN2 * xN2 * bN2 + xCO2 * xCO2 * bCO2 + xH2 * xH2 * at(k.bH2) + xCO * xCO * at(k.bCO);
        const Real pairs = xCH * (xN2 * bCHN2 + xCO2 * bCHCO2 + xH2 * at(k.bCHH2) + xCO * at(k.bCHCO)) +
                           xN2 * (xCO2 * at(k.bN2CO2) + xH2 * Real(k.bN2H2));
        return pure + 2 * pairs;
    }

    Real mixtureC(Real cCH) const
    {
        const Real cN2 = at(k.cN2);
        const Real cCO2 = at(k.cCO2);
        const Real cH2 = at(k.cH2);
        const Real factorN2 = Real(k.cFactorN2) + Real(0.0013) * (kelvin - 270);
        const Real pure =
            xCH * xCH * xCH * cCH + xN2 * xN2 * xN2 * cN2 + xCO2 * xCO2 * xCO2 * cCO2 + xH2 * xH2 * xH2 * cH2;
        const Real pairs =
            xCH * xN2 * factorN2 * (xCH * mean(cCH, cCH, cN2) + xN2 * mean(cCH, cN2, cN2)) +
            xCH * xCO2 * Real(k.cFactorCO2) * (xCH * mean(cCH, cCH, cCO2) + xCO2 * mean(cCH, cCO2, cCO2)) +
            xCH * xCH * (xH2 * Real(k.cFactorH2) * mean(cCH, cCH, cH2) + xCO * at(k.cCHCHCO)) +
            xN2 * xCO2 * (xN2 * at(k.cN2N2CO2) + xCO2 * at(k.cN2CO2CO2));
        const Real triple = xCH * xN2 * xCO2 * Real(k.cFactorN2CO2) * mean(cCH, cN2, cCO2);
        return pure + 3 * pairs + 6 * triple;
    }

    Real at(const Quadratic<double>& term) const
    {
        return Quadratic<Real>{Real(term.k0), Real(term.k1), Real(term.k2)}(kelvin);
    }

    static Real mean(Real a, Real b, Real c) { return std::cbrt(static_cast<float>(a * b * c)); }
};

/// A hydrocarbon's virial coefficient as a polynomial in temperature.
template <class Real>
Quadratic<Real> hydrocarbonVirial(const HydrocarbonVirial& table, Real kJPerMol)
{
    const auto coefficient = [&](double Quadratic<double>::*power) {
        return Quadratic<Real>{Real(table[0].*power), Real(table[1].*power), Real(table[2].*power)}(kJPerMol);
    };
    return {coefficient(&Quadratic<double>::k0), coefficient(&Quadratic<double>::k1),
            coefficient(&Quadratic<double>::k2)};
}

} // namespace qd
