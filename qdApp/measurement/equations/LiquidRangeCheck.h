#pragma once

#include "measurement/equations/LiquidCorrection.h"

/// \file
/// The bookkeeping that every limit check of the liquid corrections shares. Used by their sources alone.

namespace qd::liquid {

enum class Side : u8 { Inside, Low, High };

struct RangeRule {
    LiquidEvent outside;
    LiquidEvent back;
    double low;
    double high;
    bool reportLimit;   ///< going outside reports the violated limit, else the input
    float unset = 0;    ///< `lastGood` before the first value inside; it then takes the limit
    float highSeed = 0; ///< where not 0, `lastGood` takes this in place of the high limit
};

/// Notes one pass of `value` through a check: an event on the first pass beyond a limit, and one on the first pass
/// back inside, which clears the latches. Returns the side that was violated; the caller replaces the value.
Side noteRange(double value, const RangeRule& rule, RangeLatches& latches, RangeMemory& memory, LiquidEvents& events);

/// noteRange() of the common checks, with the value replaced by the violated limit unless the method keeps it.
/// `inputReported` tells the usual rule (the input reported when it is replaced) from the observed density's.
double limited(double value, LiquidEvent outside, LiquidEvent back, double low, double high, bool inputReported,
               const LiquidContext& context, RangeCheckState& check);

} // namespace qd::liquid
