/*
 * Reports an event when a checked value first passes a limit and another when it returns, using
 * latches and remembered values that the caller must keep between passes.
 */
#include "measurement/equations/LiquidRangeCheck.h"

namespace qd::liquid {

Side noteRange(double value, const RangeRule& rule, RangeLatches& latches, RangeMemory& memory, LiquidEvents& events)
{
    const Side side = value < rule.low ? Side::Low : value > rule.high ? Side::High : Side::Inside;
    if (side == Side::Inside) {
        memory.lastGood = static_cast<float>(value);
        if (latches.any()) {
            latches = {};
            events.push_back({rule.back, memory.reported, memory.lastGood});
        }
        return side;
    }
    // Each side has its own latch, so a jump from below the low limit to above the high one raises
    // a second outside event; the single return event clears both.
    bool& latch = side == Side::Low ? latches.low : latches.high;
    if (!latch) {
        latch = true;
        const double limit = side == Side::Low ? rule.low : rule.high;
        memory.reported = static_cast<float>(rule.reportLimit ? limit : value);
        if (memory.lastGood == rule.unset)
            memory.lastGood = static_cast<float>(side == Side::High && rule.highSeed != 0 ? rule.highSeed : limit);
        events.push_back({rule.outside, memory.lastGood, memory.reported});
    }
    return side;
}

double limited(double value, LiquidEvent outside, LiquidEvent back, double low, double high, bool inputReported,
               const LiquidContext& context, RangeCheckState& check)
{
    const bool keep = context.method.keepOutOfRange;
    // With `inputReported` true the event gives the limit when the value is kept and the input
    // when it is replaced; false swaps the two.
    const RangeRule rule{outside, back, low, high, inputReported == keep};
    const Side side = noteRange(value, rule, check.latches, check.memory, context.events);
    if (side == Side::Inside || keep)
        return value;
    return side == Side::Low ? low : high;
}

} // namespace qd::liquid
