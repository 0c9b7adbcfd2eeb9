/*
 * Computes how far the viscosity of a dense mixture departs from that of a single fluid because
 * its molecules differ in size and mass. The components are modelled as hard spheres, and Enskog's
 * theory is applied twice at the same number density: to the mixture, and to one averaged kind of
 * sphere. The difference, scaled by temperature, is the correction. For a pure fluid the average
 * is the fluid itself, so the two results cancel apart from rounding.
 */
#include "gasprops/nist14/HardSpheres.h"

#include "gasprops/nist14/Algebra.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr double sixthOfPi = 0.523598776;
constexpr double referenceDiameterCubed = 108.58745421817197; ///< cubic angstrom
constexpr double numberDensityPerMolar = 0.0006023;           ///< per cubic angstrom, of 1 mol/L
constexpr double viscosityConstant = 26.693;
constexpr double traceFraction = 1e-8;

/// How tightly the spheres are packed.
class Packing {
public:
    Packing(const HardSphereMixture& spheres, double numberDensity)
    {
        for (size_t i = 0; i < spheres.count; ++i) {
            const double surface = sixthOfPi * numberDensity * spheres.x[i] * square(spheres.diameter[i]);
            surface_ += surface;
            voids_ -= surface * spheres.diameter[i];
        }
    }

    /// The radial distribution function of two spheres in contact (Carnahan-Starling, extended to mixtures).
    double contactValue(double diameterA, double diameterB) const
    {
        // For equal spheres filling 0.2 of the volume, crowding is 0.1 and voids_ is 0.8, so the
        // contact value is 0.9 / 0.512, about 1.76. It is 1 at zero density and grows without
        // limit as voids_ nears 0, which must stay positive.
        const double crowding = surface_ * diameterA * diameterB / (diameterA + diameterB);
        return (square(voids_) + 3 * crowding * voids_ + 2 * square(crowding)) / cube(voids_);
    }

private:
    double surface_ = 0; ///< zeta 2
    double voids_ = 1;   ///< 1 - zeta 3
};

HardSphereMixture oneFluidEquivalent(const HardSphereMixture& spheres)
{
    double volume = 0;
    double momentum = 0;
    for (size_t i = 0; i < spheres.count; ++i) {
        for (size_t j = 0; j < spheres.count; ++j) {
            const double diameter = (spheres.diameter[i] + spheres.diameter[j]) / 2;
            const double pairVolume = spheres.x[i] * spheres.x[j] * cube(diameter);
            volume += pairVolume;
            momentum += pairVolume * diameter * std::sqrt(harmonicMean(spheres.molarMass[i], spheres.molarMass[j]));
        }
    }
    // The volume sum is the cube of the averaged diameter, so dividing by diameter * volume
    // removes its fourth power from the momentum sum and leaves the square root of the averaged
    // mass.
    const double diameter = nist14CubeRoot(volume);
    return {.count = 1, .diameter = {diameter}, .molarMass = {square(momentum / (diameter * volume))}, .x = {1}};
}

} // namespace

double nist14EnskogViscosity(const HardSphereMixture& spheres, double numberDensity)
{
    const auto& [count, diameter, mass, x] = spheres;
    const Packing packing(spheres, numberDensity);

    PerPair matrix{};
    PerComponent transfer{}; // momentum carried in flight, with what collisions add to it
    double collisional = 0;  // momentum passed on through the spheres themselves
    for (size_t i = 0; i < count; ++i) {
        double enhancement = 0;
        for (size_t j = 0; j < count; ++j) {
            const double pairDiameter = (diameter[i] + diameter[j]) / 2;
            const double covolume = 4 * sixthOfPi * numberDensity * cube(pairDiameter);
            const double contact = packing.contactValue(diameter[i], diameter[j]);
            const double massShare = mass[j] / (mass[i] + mass[j]);
            // Lacks the numerical constant and the temperature, which the caller applies once to
            // the final difference.
            const double diluteViscosity = std::sqrt(2 * mass[i] * massShare) / square(pairDiameter);
            enhancement += x[j] * massShare * covolume * contact;
            collisional += x[i] * x[j] * diluteViscosity * square(covolume) * contact;

            const double friction = 2 * x[i] * x[j] * contact * square(massShare) / diluteViscosity;
            const double massRatio = mass[i] / (3 * mass[j]);
            matrix[i][i] += friction * (1 + 5 * massRatio);
            // When j equals i this lands on the diagonal as well, so both updates must accumulate
            // on a matrix that starts at zero.
            matrix[i][j] -= friction * 2 * massRatio;
        }
        transfer[i] = x[i] * (1 + 0.8 * enhancement);
    }
    // The transfer terms serve both as right-hand side and as weights. At vanishing density they
    // reduce to the mole fractions, the collisional part disappears, and the dilute result
    // remains.
    return collisional * 8 / (25 * sixthOfPi) + dot(transfer, solveLinearSystem(count, matrix, transfer), count);
}

double computeHardSphereCorrection(const Nist14Components& components, const PerComponent& x,
                                   const Nist14ShapeFactors& shapes, double density, double temperature)
{
    HardSphereMixture spheres{.count = components.count};
    for (size_t i = 0; i < components.count; ++i) {
        // An h of 1 gives a diameter of about 4.771 angstrom.
        spheres.diameter[i] = nist14CubeRoot(referenceDiameterCubed * shapes.component[i].h);
        spheres.molarMass[i] = components.fluids[i].molarMass;
        // Friction is proportional to both mole fractions, so an absent component would leave a
        // row of zeros and a singular matrix. A trace amount keeps the system solvable.
        spheres.x[i] = x[i] > 0 ? x[i] : traceFraction;
    }
    // 10 mol/L becomes 0.006023 spheres per cubic angstrom; with an h of 1 they fill about 0.34 of
    // the volume.
    const double numberDensity = density * numberDensityPerMolar;
    const double mixed = nist14EnskogViscosity(spheres, numberDensity);
    const double equivalent = nist14EnskogViscosity(oneFluidEquivalent(spheres), numberDensity);
    return viscosityConstant * std::sqrt(temperature) * (mixed - equivalent);
}

} // namespace qd::nist14
