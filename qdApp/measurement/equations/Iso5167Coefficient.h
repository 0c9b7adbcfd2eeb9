#pragma once

#include "measurement/equations/CalcStatus.h"
#include "measurement/equations/Geometry.h"

/// \file
/// The discharge coefficient of an orifice by ISO 5167-2:2003, equation 4 (Reader-Harris/Gallagher).

namespace qd {

enum class TapType : u8 { Flange = 1, Corner = 2, DAndHalfD = 3 };

/// The terms that do not depend on the Reynolds number.
struct Iso5167CoefficientTerms {
    float base;
    float upstreamTap;
    float downstreamTap;
    float smallPipe;
    float beta35; ///< beta to the power 3.5
};
static_assert(sizeof(Iso5167CoefficientTerms) == 20);

/// The first stage. Taps of an unknown type count as flange taps, and as an invalid geometry.
Iso5167CoefficientTerms calcIso5167DischargeCoefficient(const MeterGeometry& geometryMm, TapType taps,
                                                        CalcStatus& status);

/// The second stage. `reynoldsAtUnitCd` is the pipe Reynolds number that a coefficient of 1 would give. A
/// `fixedReynolds` above 0 is used instead, for a single evaluation. What does not settle gives its last value.
SolvedCoefficient iterateIso5167DischargeCoefficient(const Iso5167CoefficientTerms& terms, float beta,
                                                     float reynoldsAtUnitCd, float fixedReynolds, CalcStatus& status);

/// The pipe Reynolds number of a flow of 1 kg/h.
float calcReynoldsPerMass(float viscosityCp, float pipeMm);

} // namespace qd
