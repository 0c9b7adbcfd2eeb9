/*
 * Finds the molar density at which an isotherm gives a wanted pressure. The search climbs from
 * zero density until the pressure passes the target, then closes in on the crossing with Brent's
 * method. Every result carries a SearchEnd, because a search that fails may still return the last
 * density it had. solveDensity() is the way in: it turns away states that describe no gas and sets
 * the density at which the climb has to become careful.
 */
#include "gasprops/Aga8Equation.h"
#include "gasprops/GasState.h"

#include <utility>

namespace qd::aga8 {
namespace {

constexpr int bracketPasses = 200;
constexpr int brentPasses = 150;

// Keeps a reference to the isotherm, which must outlive the search.
template <class Real>
class DensitySearch {
public:
    DensitySearch(const Isotherm<Real>& isotherm, Real kelvin, Real MPa)
        : isotherm_(isotherm), RT_(Real(gasConstantMPa) * kelvin), target_(MPa)
    {
    }

    Density<Real> solve(Real greatestDensity, Stride stride) const
    {
        const Real idealVolume = RT_ / target_;
        const Real B = isotherm_.secondVirial();
        // The first trial is meant to fall near the answer. With an ideal volume of 0.5 and B =
        // -0.05, it is 0.95 / 0.45 = 2.11 kmol/m3; with B = -0.1 the correction is too large to
        // use, and 1.15 / 0.5 = 2.3 is taken.
        Real trial =
            std::abs(B) < Real(0.167) * idealVolume ? Real(0.95) / (idealVolume + B) : Real(1.15) / idealVolume;
        Real step = trial / 20;
        Real low = 0;
        Real lowPressure = 0;
        bool turnedBack = false;
        for (int pass = 0; pass < bracketPasses; ++pass) {
            // Happens once: the climb goes back to `low` and proceeds in small steps, which may
            // then pass the limit. With a limit of 10, `low` at 9.5 and an ideal density of 4, the
            // new step is 0.005 + 0.2 = 0.205.
            if (!turnedBack && trial > greatestDensity) {
                turnedBack = true;
                step = Real(0.01) * (greatestDensity - low) + target_ / RT_ / 20;
            } else {
                const Real reached = pressure(trial);
                if (reached > target_)
                    return refine({low, lowPressure - target_}, {trial, reached - target_});
                // Written as a negation so that a pressure that is not a number also ends the
                // search.
                if (!(reached > lowPressure))
                    return {low, SearchEnd::PressureNotRising};
                // The step doubles either before the turn or after it, depending on `stride`, and
                // stays constant in the other phase.
                if (turnedBack == (stride == Stride::DoublesAfterLimit))
                    step *= 2;
                low = trial;
                lowPressure = reached;
            }
            trial = low + step;
        }
        return {trial, SearchEnd::NoBracket};
    }

private:
    struct Point {
        Real x; ///< density
        Real y; ///< excess of pressure
    };
    struct Quotient {
        // Kept apart so that the caller can judge the step before dividing; a denominator of 0
        // fails its test.
        Real numerator, denominator;
    };

    Real pressure(Real density) const { return (1 + isotherm_(density)) * density * RT_; }

    /// The step from `best` to where the inverse parabola through the points, or the line through two, crosses zero.
    static Quotient interpolate(Point last, Point best, Point opposite)
    {
        // Two points that coincide leave just a line. Through (1, -1) and (2, 1) it gives 1 / -2,
        // a step from 2 back to 1.5.
        if (opposite.x == last.x)
            return {(best.x - last.x) * best.y, last.y - best.y};
        return {(last.x - best.x) * best.y * opposite.y * (best.y - opposite.y) +
                    (opposite.x - best.x) * last.y * best.y * (last.y - best.y),
                -(last.y - best.y) * (best.y - opposite.y) * (opposite.y - last.y)};
    }

    /// Brent's method. The root stays between `best` and `opposite`.
    Density<Real> refine(Point last, Point best) const
    {
        constexpr Real tolerance = Real(1e-6);
        Point opposite = last;
        Real step = last.x - best.x;
        Real stepBefore = step;
        for (int pass = 0; pass < brentPasses; ++pass) {
            // The last step did not cross zero relative to `opposite`, so the previous point,
            // which lies on the other side, takes its place.
            if (best.y * opposite.y > 0) {
                opposite = last;
                step = stepBefore = last.x - best.x;
            }
            // Keeps the point with the smaller excess in `best`.
            if (std::abs(opposite.y) < std::abs(best.y)) {
                last = std::exchange(best, opposite);
                opposite = last;
            }
            const Real leastStep = Real(1e-7) * std::abs(best.x);
            const Real bisection = (opposite.x - best.x) / 2;
            const Quotient next = interpolate(last, best, opposite);
            // Interpolation is accepted only while it shrinks the step to less than half of the
            // one before last; otherwise the interval is halved.
            if (std::abs(stepBefore) >= leastStep && std::abs(last.y) >= std::abs(best.y) &&
                2 * std::abs(next.numerator) < std::abs(stepBefore * next.denominator))
                stepBefore = std::exchange(step, next.numerator / next.denominator);
            else
                step = stepBefore = bisection;

            // Pressure and density must both have settled, as a steep or flat isotherm could
            // satisfy one test alone.
            if (std::abs(best.y) < tolerance * target_ && std::abs(step) < tolerance * std::abs(best.x))
                return {best.x + step, SearchEnd::Solved};
            // A smaller step could vanish in rounding, so a minimum one is taken towards
            // `opposite`.
            if (std::abs(step) < leastStep)
                step = stepBefore = std::copysign(leastStep * Real(1.000001), bisection);
            if ((best.x + step - opposite.x) * step > 0)
                step = stepBefore = bisection;
            last = best;
            best.x += step;
            best.y = pressure(best.x) - target_;
        }
        return {best.x, SearchEnd::NotConverged};
    }

    const Isotherm<Real>& isotherm_;
    Real RT_;
    Real target_;
};

} // namespace

template <class Real>
Density<Real> solveDensity(const Mixture<Real>& mixture, const Isotherm<Real>& isotherm, Real kelvin, Real MPa,
                           Stride stride)
{
    // The negated comparison also refuses a K3 that is not a number.
    if (!isGasState(kelvin, MPa) || !(mixture.K3 > 0))
        return {0, SearchEnd::PressureNotRising};
    // For pure methane the bound is 1.2593 * 151.3183 = 190.6 K. Above it the limit is about 203
    // kmol/m3, below it about 10.1.
    const bool supercritical = kelvin > Real(1.2593) * mixture.U;
    const Real greatestDensity = (supercritical ? 20 : 1) / mixture.K3;
    return DensitySearch<Real>(isotherm, kelvin, MPa).solve(greatestDensity, stride);
}

template Density<float> solveDensity(const Mixture<float>&, const Isotherm<float>&, float, float, Stride);
template Density<double> solveDensity(const Mixture<double>&, const Isotherm<double>&, double, double, Stride);

} // namespace qd::aga8
