#include "gasprops/nist14/MixtureDensity.h"

#include "gasprops/nist14/Mbwr.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr int maxPasses = 30;
/// Substitution that has not settled by then is going round in circles, and bisection takes over.
constexpr int substitutionPasses = 10;
constexpr double tolerance = 1e-5;
constexpr double liquidDensityCeiling = 50;

/// The density at which the reference fluid has the pressure that corresponds to the phase's.
double referenceDensity(Nist14State& state, const Nist14ShapeFactors& shapes, DensityRoot phase)
{
    return solveFluidDensity(state.reference, state.pressure * shapes.hx / shapes.fx, state.temperature / shapes.fx,
                             phase, state.status);
}

/// By how much the phase's pressure is too high when the reference fluid has this density.
double pressureExcess(const Nist14State& state, const Nist14ShapeFactors& shapes, double rho0)
{
    const MbwrIsotherm isotherm(state.reference, state.temperature / shapes.fx);
    return nist14MbwrPressure(isotherm, rho0).p * shapes.fx / shapes.hx - state.pressure;
}

/// Solves each component's factors at the state of its own that corresponds to the reference fluid's.
void updateComponentShapes(Nist14State& state, Nist14ShapeFactors& shapes, double rho0)
{
    const double t0 = state.temperature / shapes.fx;
    for (size_t i = 0; i < state.components.count; ++i) {
        ComponentShape& shape = shapes.component[i];
        shape = solveShapeFactors(state.components.fluids[i], state.reference, rho0 / shape.h, shape.f * t0, shape,
                                  state.status);
    }
}

} // namespace

double nist14MixtureDensity(Nist14State& state, const PerComponent& x, DensityRoot phase, Nist14ShapeFactors& shapes)
{
    for (size_t i = 0; i < state.components.count; ++i)
        shapes.component[i] = baseShape(state.components.fluids[i], state.reference);
    mixOneFluid(state.components, x, shapes);
    double rho0 = referenceDensity(state, shapes, phase);
    updateComponentShapes(state, shapes, rho0);

    double lower = 0;
    double upper = phase == DensityRoot::Liquid ? liquidDensityCeiling : state.reference.critical.density;
    for (int pass = 2; pass <= maxPasses; ++pass) {
        mixOneFluid(state.components, x, shapes);
        const double excess = pressureExcess(state, shapes, rho0);
        if (excess == 0)
            return rho0 / shapes.hx;
        (excess < 0 ? lower : upper) = rho0;

        if (pass <= substitutionPasses) {
            const double previous = rho0;
            rho0 = referenceDensity(state, shapes, phase);
            if (std::abs(rho0 / previous - 1) < tolerance)
                return rho0 / shapes.hx;
        } else if (std::abs(excess / state.pressure) < tolerance) {
            return rho0 / shapes.hx;
        } else if (std::abs(lower / upper - 1) < tolerance) {
            // The ends of the bracket were found with earlier shape factors, so it can close where there is no root.
            return referenceDensity(state, shapes, phase) / shapes.hx;
        } else {
            rho0 = (lower + upper) / 2;
        }
        updateComponentShapes(state, shapes, rho0);
    }
    state.status |= Nist14Status::EquivalentStateNotFound;
    return rho0 / shapes.hx;
}

} // namespace qd::nist14
