/*
 * Newton's method solves each pass from the fraction of the pass before, while the residual at
 * that starting point also feeds a bracket. Once the bracket holds both signs and enough passes
 * have gone by, later passes each take one midpoint instead. The bracket outlives the pass, so one
 * object serves one flash, with its passes in order.
 */
#include "gasprops/nist14/RachfordRice.h"

#include <cmath>

namespace qd::nist14 {
namespace {

constexpr double tolerance = 1e-5;
constexpr int maxSteps = 25;
/// The opening passes work on rough ratios. They get more steps, and no warning when they use them up.
constexpr int openingPasses = 2;
constexpr int maxOpeningSteps = 200;
constexpr int firstBracketPass = 5;
constexpr int lastPatientPass = 14;

} // namespace

double RachfordRice::solve(const PerComponent& k, double start, int pass)
{
    if (!bisecting_)
        return newton(k, start, pass);
    // The residual falls as the fraction grows, so a positive one puts the start below the root.
    // It replaces its bound even when larger, because the ratios have changed since.
    const double residual = residualAt(k, start).value;
    (residual > 0 ? positive_ : negative_) = {start, residual};
    return (positive_.fraction + negative_.fraction) / 2;
}

RachfordRice::Residual RachfordRice::residualAt(const PerComponent& k, double fraction) const
{
    Residual residual{};
    for (size_t i = 0; i < count_; ++i) {
        const double term = (1 - k[i]) / (k[i] + fraction * (1 - k[i]));
        residual.value += z_[i] * term;
        residual.slope -= z_[i] * term * term;
    }
    return residual;
}

void RachfordRice::narrowBracket(Bound seen, int pass)
{
    if (seen.residual == 0)
        return;
    Bound& side = seen.residual > 0 ? positive_ : negative_;
    if (std::abs(seen.residual) < std::abs(side.residual))
        side = seen;
    // Takes effect in the next call: the pass that sets it still finishes its Newton steps.
    bisecting_ = pass > lastPatientPass && positive_.fraction != 0 && negative_.fraction != 0;
}

double RachfordRice::newton(const PerComponent& k, double fraction, int pass)
{
    const bool opening = pass < openingPasses;
    for (int step = 0; step < (opening ? maxOpeningSteps : maxSteps); ++step) {
        const Residual residual = residualAt(k, fraction);
        if (step == 0 && pass >= firstBracketPass)
            narrowBracket({fraction, residual.value}, pass);
        const double next = fraction - residual.value / residual.slope;
        if (std::abs(residual.value) <= tolerance || std::abs(next / fraction - 1) <= tolerance)
            return next;
        fraction = next;
    }
    if (!opening)
        status_ |= Nist14Status::LiquidFractionNotConverged;
    return fraction;
}

} // namespace qd::nist14
