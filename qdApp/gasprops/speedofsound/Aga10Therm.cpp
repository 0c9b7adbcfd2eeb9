#include "gasprops/speedofsound/Aga10Therm.h"

#include "gasprops/speedofsound/Aga10Detail.h"
#include "gasprops/speedofsound/Aga10IdealGas.h"

#include <cmath>

namespace qd {
namespace {

constexpr double R = 8.31451; ///< J/(mol K)
constexpr double joulesPerCalorie = 4.184;
constexpr double standardAtmospherePa = 101325;

/// For a mole.
struct IdealGas {
    double Cp = 0, enthalpy = 0, entropy = 0;
};

/// A mode's hyperbolic functions at t = |kelvin| / T, all from q = exp(-2t): sinh t = e^t (1 - q) / 2,
/// cosh t = e^t (1 + q) / 2, so that their logarithms are t + log((1 -+ q) / 2).
struct Hyperbolic {
    double t, q;

    Hyperbolic(double kelvin, double T) : t(std::abs(kelvin) / T), q(std::exp(-2 * t)) {}

    double coth() const { return (1 + q) / (1 - q); }
    double tanh() const { return (1 - q) / (1 + q); }
    double logSinh() const { return t + std::log((1 - q) / 2); }
    double logCosh() const { return t + std::log((1 + q) / 2); }
    /// (t / sinh t)^2 and (t / cosh t)^2.
    double overSinhSquared() const { return 4 * t * t * q / ((1 - q) * (1 - q)); }
    double overCoshSquared() const { return 4 * t * t * q / ((1 + q) * (1 + q)); }
};

/// In calories. A mode of weight 0 is skipped: it would add nothing. Each term is even in the characteristic
/// temperature, which is negative for some of the cosh modes.
IdealGas idealComponent(const IdealGasCorrelation& c, double T, double logT)
{
    IdealGas gas{c.constantCp, c.enthalpyConstant + c.constantCp * T, c.entropyConstant + c.constantCp * logT};
    for (const auto [weight, kelvin] : c.sinhModes) {
        if (weight == 0)
            continue;
        const Hyperbolic mode(kelvin, T);
        const double coth = mode.coth();
        gas.Cp += weight * mode.overSinhSquared();
        gas.enthalpy += weight * std::abs(kelvin) * coth;
        gas.entropy += weight * (mode.t * coth - mode.logSinh());
    }
    for (const auto [weight, kelvin] : c.coshModes) {
        if (weight == 0)
            continue;
        const Hyperbolic mode(kelvin, T);
        const double tanh = mode.tanh();
        gas.Cp += weight * mode.overCoshSquared();
        gas.enthalpy -= weight * std::abs(kelvin) * tanh;
        gas.entropy -= weight * (mode.t * tanh - mode.logCosh());
    }
    return gas;
}

/// In joules, with the entropy of mixing.
IdealGas idealMixture(const Aga8Fractions<double>& x, const Aga8Fractions<double>& logX, double T)
{
    IdealGas gas;
    const double logT = std::log(T);
    for (size_t i = 0; i < gasComponentCount; ++i) {
        if (x[i] <= 0)
            continue;
        const IdealGas component = idealComponent(Aga10IdealGasCoefficients[i], T, logT);
        gas.Cp += x[i] * joulesPerCalorie * component.Cp;
        gas.enthalpy += x[i] * joulesPerCalorie * component.enthalpy;
        gas.entropy += x[i] * (joulesPerCalorie * component.entropy - R * logX[i]);
    }
    return gas;
}

/// The integrals over density that take each property from the ideal gas to the real one.
struct Residuals {
    double enthalpy = 0, heatCapacity = 0, entropy = 0;
};

/// By the 10-point Gauss-Legendre rule.
Residuals integrateResiduals(const CAga10Detail& detail, double T, double density)
{
    constexpr struct {
        double node, weight;
    } rule[]{
        {0.1488743389816312, 0.2955242247147529}, {0.4333953941292472, 0.2692667193099963},
        {0.6794095682990244, 0.2190863625159820}, {0.8650633666889845, 0.1494513491505806},
        {0.9739065285171717, 0.0666713443086881},
    };
    CAga10Detail::DensitySum nodes;
    for (const auto [node, weight] : rule)
        for (const double position : {1 + node, 1 - node}) // the rule's weight, times half the interval, over rho
            nodes.add(weight / position, detail.AtDensity(position * density / 2));

    const double dZdT = detail.ZDerivativeT(nodes);
    return {.enthalpy = dZdT,
            .heatCapacity = T * detail.ZSecondDerivativeT(nodes) + 2 * dZdT,
            .entropy = T * dZdT + detail.ZMinusOne(nodes)};
}

} // namespace

CAga10State::Thermodynamics CAga10Therm::Compute(const CAga10State& state, const CAga10Detail& detail)
{
    const double T = state.flowingKelvin;
    const double Z = state.Zf;
    const double density = state.flowingMolarDensity;
    const double molesPerKg = 1000 / state.molarMass;
    const IdealGas ideal = idealMixture(state.fractions, detail.LogFractions(), T);
    const Residuals residual = integrateResiduals(detail, T, density);

    const auto flowing = detail.AtDensity(density);
    const double expansion = Z + T * detail.ZDerivativeT(flowing);
    const double stiffness = Z + density * detail.ZDerivativeD(flowing);
    const double Cv = ideal.Cp - R * (1 + T * residual.heatCapacity);
    const double Cp = Cv + R * expansion * expansion / stiffness;
    const double speedSquared = Cp / Cv * R * T * molesPerKg * stiffness;
    const double pressureTerm = std::log(state.flowingPa / standardAtmospherePa) - std::log(Z);
    return {
        .idealEnthalpy = ideal.enthalpy * molesPerKg,
        .enthalpy = (ideal.enthalpy + R * T * (Z - 1 - T * residual.enthalpy)) * molesPerKg,
        .entropy = (ideal.entropy - R * (pressureTerm + residual.entropy)) * molesPerKg,
        .idealCp = ideal.Cp * molesPerKg,
        .Cp = Cp * molesPerKg,
        .Cv = Cv * molesPerKg,
        .k = Cp / Cv,
        .isentropicExponent = state.flowingMassDensity * speedSquared / state.flowingPa,
        .speedOfSound = std::sqrt(speedSquared),
    };
}

} // namespace qd
