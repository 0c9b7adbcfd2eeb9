/*
 * Splits the equation of state into fifteen coefficients that depend on temperature alone and
 * fifteen factors that depend on density alone, so that each property is a dot product of the two.
 * An isotherm keeps the coefficients, and a solver that tries many densities pays only for the
 * density factors. The full residuals also need the coefficients' temperature derivatives, which
 * come from the same linear formula fed with differentiated powers. The order of terms must agree
 * between both halves.
 */
#include "gasprops/nist14/Mbwr.h"

#include "gasprops/nist14/Algebra.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr size_t polynomialTerms = 9;
constexpr size_t exponentialTerms = 6;
/// Stands in for a pressure of exactly 0, by which callers would divide.
constexpr double vanishingPressure = 1e-34;

/// The powers of temperature in the equation, or their derivatives: every a_n is linear in them.
struct TemperaturePowers {
    // The functions below fill these by position, so their order must not change on its own.
    double t, root, one, inverse, inverse2, inverse3, inverse4;
};

// At T = 2 the inverse square is 0.25; its scaled derivatives below are -2 * 0.25 = -0.5 and 6 *
// 0.25 = 1.5.
TemperaturePowers powersOf(double t)
{
    const double inverse = 1 / t;
    return {t, std::sqrt(t), 1, inverse, square(inverse), cube(inverse), square(square(inverse))};
}

/// T d/dT of each power.
TemperaturePowers firstDerivatives(const TemperaturePowers& p)
{
    return {p.t, p.root / 2, 0, -p.inverse, -2 * p.inverse2, -3 * p.inverse3, -4 * p.inverse4};
}

/// T^2 d2/dT2 of each power.
TemperaturePowers secondDerivatives(const TemperaturePowers& p)
{
    return {0, -p.root / 4, 0, 2 * p.inverse, 6 * p.inverse2, 12 * p.inverse3, 20 * p.inverse4};
}

MbwrSeries temperatureFunctions(const Nist14CurrentFluid& fluid, const TemperaturePowers& p)
{
    // Coefficients are numbered from 1 as in the publication, so b(1) reads element 0.
    const auto b = [&](size_t published) { return fluid.fits.b[published - 1]; };
    return {
        fluid.gasConstant * p.t,
        b(1) * p.t + b(2) * p.root + b(3) * p.one + b(4) * p.inverse + b(5) * p.inverse2,
        b(6) * p.t + b(7) * p.one + b(8) * p.inverse + b(9) * p.inverse2,
        b(10) * p.t + b(11) * p.one + b(12) * p.inverse,
        b(13) * p.one,
        b(14) * p.inverse + b(15) * p.inverse2,
        b(16) * p.inverse,
        b(17) * p.inverse + b(18) * p.inverse2,
        b(19) * p.inverse2,
        b(20) * p.inverse2 + b(21) * p.inverse3,
        b(22) * p.inverse2 + b(23) * p.inverse4,
        b(24) * p.inverse2 + b(25) * p.inverse3,
        b(26) * p.inverse2 + b(27) * p.inverse4,
        b(28) * p.inverse2 + b(29) * p.inverse3,
        b(30) * p.inverse2 + b(31) * p.inverse3 + b(32) * p.inverse4,
    };
}

/// What each a_n is multiplied by to give its share of a property.
struct DensityFunctions {
    MbwrSeries pressure;
    MbwrSeries slope;     ///< of dP/drho
    MbwrSeries helmholtz; ///< of the residual Helmholtz energy, the integral of (P - rho R T) / rho^2
};

DensityFunctions densityFunctions(double rho, double gamma)
{
    // Starts uninitialised; the two loops must between them write all fifteen entries of each
    // series.
    DensityFunctions terms;
    double power = 1; // rho^k
    for (size_t k = 0; k < polynomialTerms; ++k) {
        terms.pressure[k] = power * rho;
        terms.slope[k] = static_cast<double>(k + 1) * power;
        // The first term is the ideal gas pressure, which the residual energy leaves out; it would
        // also divide by 0 here.
        terms.helmholtz[k] = k == 0 ? 0 : power / static_cast<double>(k);
        power *= rho;
    }

    const double rho2 = square(rho);
    double damped = std::exp(-gamma * rho2);      // rho^2k exp(-gamma rho^2)
    // Gamma must not be 0, here or in the recurrence below.
    double integral = (1 - damped) / (2 * gamma); // of rho^(2k + 1) exp(-gamma rho^2); the next follows by parts
    for (size_t k = 0; k < exponentialTerms; ++k) {
        const size_t n = polynomialTerms + k;
        // Stored before damped advances, because the integral belongs to the current k while
        // pressure and slope need the next even power of rho.
        terms.helmholtz[n] = integral;
        damped *= rho2;
        terms.pressure[n] = damped * rho;
        terms.slope[n] = damped * (static_cast<double>(2 * k + 3) - 2 * gamma * rho2);
        // With rho = gamma = 1 the first integral is (1 - 0.368) / 2 = 0.316 and the second 0.316
        // - 0.368 / 2 = 0.132.
        integral = (static_cast<double>(k + 1) * integral - damped / 2) / gamma;
    }
    return terms;
}

} // namespace

MbwrIsotherm::MbwrIsotherm(const Nist14CurrentFluid& fluid, double temperature)
    : rt(fluid.gasConstant * temperature), gamma(fluid.gamma), a(temperatureFunctions(fluid, powersOf(temperature)))
{
}

MbwrPressure nist14MbwrPressure(const MbwrIsotherm& isotherm, double density)
{
    const DensityFunctions terms = densityFunctions(density, isotherm.gamma);
    const double sum = dot(isotherm.a, terms.pressure);
    // Only an exact 0 is replaced; a negative pressure, which the equation can give between the
    // liquid and vapour roots, passes through.
    const double p = sum == 0 ? vanishingPressure : sum;
    const double idealPressure = density * isotherm.rt;
    // The Gibbs energy is that of an ideal gas at this density, plus R T (Z - 1), plus the
    // residual Helmholtz energy. A density of 0 would break both the logarithm and the division.
    return {
        .p = p,
        .dPdRho = dot(isotherm.a, terms.slope),
        .gibbs = isotherm.rt * (std::log(idealPressure) + p / idealPressure - 1) + dot(isotherm.a, terms.helmholtz),
    };
}

Nist14FluidResiduals nist14MbwrResidual(const Nist14CurrentFluid& fluid, double density, double temperature)
{
    const TemperaturePowers powers = powersOf(temperature);
    const MbwrSeries a = temperatureFunctions(fluid, powers);
    // These are T da/dT and T^2 d2a/dT2, not plain derivatives, which is why dPdT is divided by
    // the temperature and cvRes and sRes by R T alone.
    const MbwrSeries aT = temperatureFunctions(fluid, firstDerivatives(powers));
    const MbwrSeries aTT = temperatureFunctions(fluid, secondDerivatives(powers));
    const DensityFunctions terms = densityFunctions(density, fluid.gamma);
    const double rt = fluid.gasConstant * temperature;

    Nist14FluidResiduals r;
    r.p = dot(a, terms.pressure);
    r.dPdT = dot(aT, terms.pressure) / temperature;
    r.dPdRho = dot(a, terms.slope);

    // Unlike nist14MbwrPressure, this leaves a pressure of exactly 0 as it is.
    const double z = r.p / (density * rt);
    r.zMinus1 = z - 1;
    r.dZdT = r.dPdT / (density * rt) - z / temperature;
    r.dZdRho = (r.dPdRho / rt - z) / density;

    r.cvRes = -dot(aTT, terms.helmholtz) / rt;
    r.sRes = -dot(aT, terms.helmholtz) / rt;
    r.uRes = dot(a, terms.helmholtz) / rt + r.sRes;
    // The remaining derivatives follow from identities instead of further sums, so uRes, sRes,
    // cvRes and the Z derivatives must be set first.
    r.duResdT = (r.cvRes - r.uRes) / temperature;
    r.duResdRho = -temperature * r.dZdT / density;
    r.aRes = r.uRes - r.sRes;
    r.daResdT = -r.uRes / temperature;
    r.daResdRho = r.zMinus1 / density;
    return r;
}

} // namespace qd::nist14
