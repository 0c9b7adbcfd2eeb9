#pragma once

#include "measurement/equations/CalcStatus.h"

/// \file
/// The expansion factor (Y, or epsilon) of an orifice with the static pressure taken upstream. Inputs that describe
/// no gas flow set CalcStatusBit::InvalidExpansionInputs and give 1, unless said otherwise.

namespace qd {

/// Both in the same unit.
struct PressureDrop {
    float differential;
    float upstreamAbsolute;
};

/// (0.41 + 0.35 beta^4) / k.
float expansionFactorTerm(float beta4, float isentropicExponent, CalcStatus& status);

/// AGA Report No. 3 (1992), from expansionFactorTerm(). A differential that is not below the upstream pressure is
/// reported, but the straight line is followed on.
float expansionFactor1992(float term, PressureDrop drop, CalcStatus& status);

/// AGA Report No. 3 (2012).
float expansionFactor2012(float beta4, PressureDrop drop, float isentropicExponent, CalcStatus& status);

/// ISO 5167-2:2003, equation 5.
float calcIso5167Expansibility(float beta4, PressureDrop drop, float isentropicExponent, CalcStatus& status);

} // namespace qd
