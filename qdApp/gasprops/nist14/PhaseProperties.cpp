#include "gasprops/nist14/PhaseProperties.h"

#include "gasprops/nist14/Algebra.h"
#include "gasprops/nist14/IdealGas.h"
#include "gasprops/nist14/Mbwr.h"
#include "gasprops/nist14/MixtureDensity.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr double joulesPerLitreBar = 100;
constexpr double kilojoulesPerJoule = 0.001f;
constexpr double pascalsPerBar = 100000;
constexpr double barsPerAtmosphere = 1.01325;

/// Departures of a phase from the ideal gas of the same density and temperature.
struct PhaseResiduals {
    double enthalpy; ///< over R T
    double entropy;  ///< over R
    double cv;       ///< over R
    double dLnPdLnT, dLnPdLnRho;
};

/// Carries the residuals of the reference fluid at (rho0, t0) over to the phase, by the chain rule through the shape
/// factors. Their second derivatives are neglected.
PhaseResiduals mapResiduals(const Nist14FluidResiduals& r, double rho0, double t0, const Nist14ShapeFactors& shapes)
{
    const double fT = shapes.dLnFxdLnT;
    const double fRho = shapes.dLnFxdLnRho;
    const double hT = shapes.dLnHxdLnT;
    const double hRho = shapes.dLnHxdLnRho;
    const double pT0 = t0 * r.dPdT / r.p;
    const double pRho0 = rho0 * r.dPdRho / r.p;
    return {
        .enthalpy = (1 - fT) * r.uRes + (1 - hT) * r.zMinus1,
        .entropy = r.sRes - fT * r.uRes - hT * r.zMinus1,
        .cv = r.cvRes * square(1 - fT) - 2 * (1 - fT) * hT * t0 * r.dZdT - square(hT) * rho0 * r.dZdRho -
              (2 - hT) * hT * r.zMinus1,
        .dLnPdLnT = (1 - fT) * pT0 + hT * pRho0 + fT - hT,
        .dLnPdLnRho = (1 + hRho) * pRho0 - fRho * pT0 + fRho - hRho,
    };
}

} // namespace

PhaseProperties nist14PhaseThermoProps(Nist14State& state, const PerComponent& x, DensityRoot phase,
                                       Nist14ShapeFactors& shapes)
{
    const double t = state.temperature;
    const double rho = nist14MixtureDensity(state, x, phase, shapes);
    nist14MixShapeFactors(state.components, x, shapes);

    const double rho0 = rho * shapes.hx;
    const double t0 = t / shapes.fx;
    const Nist14FluidResiduals reference = nist14MbwrResidual(state.reference, rho0, t0);
    const PhaseResiduals residual = mapResiduals(reference, rho0, t0, shapes);
    const IdealGasProperties ideal = nist14IdealGasProps(state.components, x, t);

    const double dPdT = state.pressure / t * residual.dLnPdLnT;
    const double dPdRho = state.pressure / rho * residual.dLnPdLnRho;
    const double cv = ideal.heatCapacity + gasConstantJoules * (residual.cv - 1);
    const double cp = cv + joulesPerLitreBar * t * square(dPdT / rho) / dPdRho;
    // The method's zero of entropy: the ideal-gas pressure is multiplied by the atmosphere, not divided by it.
    const double compression = std::log(barsPerAtmosphere * rho * gasConstantLitreBar * t);

    PhaseProperties properties{
        .molarMass = shapes.molarMass,
        .compressibility = 1 + reference.zMinus1,
        .density = rho,
        .enthalpy = (ideal.enthalpy + gasConstantJoules * t * residual.enthalpy) * kilojoulesPerJoule,
        .entropy = ideal.entropy + gasConstantJoules * (residual.entropy - compression),
        .heatCapacity = cp,
        .heatCapacityRatio = cp / cv,
        .speedOfSound = std::sqrt(cp / cv * dPdRho * pascalsPerBar / shapes.molarMass),
        .jouleThomson = joulesPerLitreBar * (t * dPdT / (rho * dPdRho) - 1) / (cp * rho),
    };
    for (size_t i = 0; i < state.components.count; ++i) {
        const double chemicalPotential = reference.aRes + reference.zMinus1 + reference.zMinus1 * shapes.dLnHxdN[i] +
                                         reference.uRes * shapes.dLnFxdN[i];
        properties.fugacityCoefficients[i] = std::exp(chemicalPotential) / properties.compressibility;
    }
    return properties;
}

} // namespace qd::nist14
