#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// \file
/// The pure fluids. Throughout the engine temperatures are in K, pressures in bar, densities in mol/L and molar masses
/// in g/mol.

namespace qd::nist14 {

enum class Nist14FluidNumber : int32_t {
    Unsupported = 0,
    Methane,
    Ethane,
    Propane,
    Isobutane,
    NormalButane,
    CarbonDioxide,
    Argon,
    Ethylene,
    Nitrogen,
    Oxygen,
    CarbonMonoxide,
    HydrogenSulfide,
    NormalPentane,
    Isopentane,
    NormalHexane,
    Isohexane, ///< 2-methylpentane
    NormalHeptane,
};
constexpr size_t fluidCount = 17;

constexpr double gasConstantJoules = 8.31434;     ///< J/(mol K)
constexpr double gasConstantLitreBar = 0.0831434; ///< L bar/(mol K)

struct StatePoint {
    double pressure, density, temperature;
};

/// Ideal-gas heat capacity as a constant and up to three Planck-Einstein terms, with its constants of integration.
struct IdealGasConstants {
    struct Term {
        double amplitude;   ///< in units of R; 0 for an unused term
        double temperature; ///< characteristic temperature of the vibration
    };
    double a0;               ///< in units of R
    double enthalpyCalories; ///< cal/mol
    double entropy;          ///< in units of R
    std::array<Term, 3> terms;
};

/// A shape factor as 1 + (difference of the acentric factors) (constant + slope ln(T/Tc)).
struct ShapeCorrelation {
    double constant, slope;
};

struct LennardJones {
    double diameter; ///< sigma, angstrom
    double energy;   ///< epsilon/k, K
};

struct FluidFits {
    std::array<double, 32> b;           ///< MBWR equation of state
    std::array<double, 7> viscosity;    ///< excess viscosity, micropoise
    std::array<double, 6> conductivity; ///< excess thermal conductivity, mW/(m K)
};

struct FluidRecord {
    Nist14FluidNumber number;
    double molarMass;
    double gasConstant; ///< L bar/(mol K); the value with which the fluid's equation was fitted
    StatePoint critical;
    StatePoint triple;         ///< with the density of the liquid
    double boilingTemperature; ///< at one atmosphere
    double maxTemperature;     ///< upper end of the data behind the equation; not enforced
    double fusionEnthalpy;     ///< J/mol
    double acentricFactor;
    IdealGasConstants idealGas;
    ShapeCorrelation theta; ///< energy, against propane
    ShapeCorrelation phi;   ///< size, against propane
    LennardJones lennardJones;
    double gamma; ///< of the MBWR exponential, (L/mol)^2; 0 stands for 1 / (critical density)^2
    FluidFits fits;
};

/// In the order of the fluid numbers.
extern const std::array<FluidRecord, fluidCount> Nist14FluidLibrary;

/// A fluid ready for use: its record with gamma filled in, and the constants that follow from it.
struct Nist14CurrentFluid : FluidRecord {
    double criticalZ;
    /// ln P = intercept + slope / T, through the triple point and the critical point.
    struct {
        double intercept, slope;
    } vapourPressureLine;

    /// The equation of state is not used above this density.
    double maxDensity() const { return 1.25 * triple.density; }
};

/// The number must be that of a fluid.
Nist14CurrentFluid loadFluidConstants(Nist14FluidNumber number);

} // namespace qd::nist14
