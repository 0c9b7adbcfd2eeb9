/*
 * Runs a calculation in two steps: the engine brings the densities up to date, then the
 * thermodynamic properties are built on them.
 */
#include "gasprops/speedofsound/Aga10State.h"

#include "gasprops/speedofsound/Aga10Detail.h"
#include "gasprops/speedofsound/Aga10Therm.h"

namespace qd {

// Defaulted here, where CAga10Detail is complete, because unique_ptr cannot delete an incomplete
// type.
CAga10State::CAga10State() = default;
CAga10State::~CAga10State() = default;

double CAga10State::SpeedOfSound(double baseK, double basePascal, double flowingK, double flowingPascal,
                                 CompositionView percent)
{
    baseKelvin = baseK;
    basePa = basePascal;
    flowingKelvin = flowingK;
    flowingPa = flowingPascal;
    fractions = toAga8Fractions<double>(percent);
    return Run();
}

double CAga10State::Run()
{
    if (!detail_)
        detail_ = std::make_unique<CAga10Detail>();
    detail_->Compute(*this);
    thermo = flowingMolarDensity > 0 ? CAga10Therm::Compute(*this, *detail_) : Thermodynamics{};
    return thermo.speedOfSound;
}

void CAga10State::Release()
{
    // Results already in the block stay as they are.
    detail_.reset();
}

} // namespace qd
