/*
 * Evaluates the ISO 5167 orifice discharge coefficient. The parts that depend on geometry alone
 * are computed once by calcIso5167DischargeCoefficient(), and iterateIso5167DischargeCoefficient()
 * then adds the Reynolds-dependent parts on each pass. Each trial coefficient sets the Reynolds
 * number for the next.
 */
#include "measurement/equations/Iso5167Coefficient.h"

#include <cmath>

namespace qd {

namespace {

// This is 2.8 x 25.4, where the small-pipe term reaches zero, so the coefficient does not jump at
// the limit.
constexpr float smallPipeMm = 71.12f;
constexpr float firstGuess = 0.6f;
constexpr float tolerance = 5e-6f;

/// Distances of the taps from the plate in pipe diameters: L1 and L'2.
struct TapSpacing {
    double upstream;
    double downstream;
};

TapSpacing tapSpacing(TapType taps, float pipeMm, CalcStatus& status)
{
    if (taps == TapType::Corner)
        return {0, 0};
    if (taps == TapType::DAndHalfD)
        return {1, 0.47};
    // An unknown tap type is reported but still calculated as flange taps.
    if (taps != TapType::Flange)
        status.set(CalcStatusBit::InvalidGeometry);
    // One inch as a fraction of the pipe: 0.25 for a pipe of 101.6 mm.
    return {millimetresPerInch / pipeMm, millimetresPerInch / pipeMm};
}

float coefficientAt(const Iso5167CoefficientTerms& terms, double beta, double reynolds)
{
    const double a = std::pow(19000 * beta / reynolds, 0.8);
    return static_cast<float>(terms.base - terms.downstreamTap + terms.smallPipe + terms.upstreamTap * (1 - 0.11 * a) +
                              (0.0188 + 0.0063 * a) * std::pow(1e6 / reynolds, 0.3) * terms.beta35 +
                              0.000521 * std::pow(1e6 * beta / reynolds, 0.7));
}

} // namespace

// The geometry must be in millimetres, because tap spacing and the small-pipe term use the pipe's
// absolute size.
Iso5167CoefficientTerms calcIso5167DischargeCoefficient(const MeterGeometry& geometryMm, TapType taps,
                                                        CalcStatus& status)
{
    const double beta = geometryMm.beta;
    const double beta4 = geometryMm.beta4;
    const float pipe = geometryMm.pipe;
    const auto [l1, l2] = tapSpacing(taps, pipe, status);
    const double m2 = 2 * l2 / (1 - beta);

    return {.base = static_cast<float>(0.5961 + 0.0261 * geometryMm.beta2 - 0.216 * geometryMm.beta8()),
            .upstreamTap = static_cast<float>((0.043 + 0.080 * std::exp(-10 * l1) - 0.123 * std::exp(-7 * l1)) * beta4 /
                                              (1 - beta4)),
            .downstreamTap = static_cast<float>(0.031 * (m2 - 0.8 * std::pow(m2, 1.1)) * std::pow(beta, 1.3)),
            .smallPipe = pipe < smallPipeMm ? static_cast<float>(0.011 * (0.75 - beta) * (2.8 - pipe / 25.4)) : 0,
            .beta35 = static_cast<float>(std::pow(beta, 3.5))};
}

SolvedCoefficient iterateIso5167DischargeCoefficient(const Iso5167CoefficientTerms& terms, float beta,
                                                     float reynoldsAtUnitCd, float fixedReynolds, CalcStatus& status)
{
    // With a given Reynolds number there is nothing to solve, so one evaluation does and the
    // status is left alone.
    if (fixedReynolds > 0)
        return {coefficientAt(terms, beta, fixedReynolds), fixedReynolds, 1};

    SolvedCoefficient cd{.value = firstGuess, .reynoldsNumber = 0, .iterations = 0};
    float previous = 0;
    do {
        previous = cd.value;
        const float reynolds = previous * reynoldsAtUnitCd;
        cd = {coefficientAt(terms, beta, reynolds), reynolds, cd.iterations + 1};
    } while (!(std::abs(cd.value - previous) <= tolerance) && cd.settled());

    // Unlike the cone's solver, this keeps the last value tried. Reaching the limit counts as
    // unsettled even if that last pass met the tolerance.
    if (!cd.settled())
        status.set(CalcStatusBit::CoefficientNotSettled);
    return cd;
}

float calcReynoldsPerMass(float viscosityCp, float pipeMm)
{
    constexpr double fourMillionOverPi = 1273240.0;
    // The 3600 turns kg/h into kg/s. At 0.01 cP and 100 mm the result is about 353.7 per kg/h.
    return static_cast<float>(fourMillionOverPi / (double{viscosityCp} * pipeMm * 3600));
}

} // namespace qd
