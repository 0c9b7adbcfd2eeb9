/*
 * Corrects the density of light hydrocarbon liquids for temperature and pressure, treating the
 * liquid as a mixture of two neighbouring reference fluids. Going from base density, the CTL
 * follows directly; going from an observed density, the same CTL function is inverted by a
 * bracketing iteration. Both directions pass intermediate results through the one LiquidState, so
 * order matters: the temperature is limited first, then a pair of fluids is chosen, and only then
 * can a CTL be computed. The pressure factor comes last because it reads the settled relative
 * density. Values out of range are reported through events, which the latches in the context's
 * limits keep from repeating.
 */
#include "measurement/equations/LiquidCorrection.h"
#include "measurement/equations/LiquidNumbers.h"
#include "measurement/equations/LiquidRangeCheck.h"

#include <algorithm>
#include <cmath>
#include <iterator>

/// GPA TP-27 (API MPMS Chapter 11.2.4) for the temperature, API MPMS Chapter 11.2.2 for the pressure.

namespace qd {

using liquid::limited;
using liquid::noteRange;
using liquid::RangeRule;
using liquid::Side;

namespace {

// Each row holds the relative density at 60 deg F, critical temperature, critical compressibility,
// critical density and k1 to k4. Rows must stay in ascending order of relative density, since both
// bracket searches walk upwards and stop at the first match.
constexpr ReferenceFluid referenceFluids[] = {
    {0.325022, 298.11, 0.27998, 6.25, {2.546168553, -0.05824417775, 0.8033980908, -0.7457203141}},
    {0.355994, 305.33, 0.2822, 6.87, {1.891130426, -0.3703057823, -0.5448672887, 0.337876635}},
    {0.429277, 333.67, 0.2806, 5.615, {2.209700785, -0.2942537082, -0.4057544201, 0.3194434334}},
    {0.470381, 352.46, 0.2793, 5.11, {2.253419813, -0.266542138, -0.3727567117, 0.3847341857}},
    {0.507025, 369.78, 0.27626, 5, {1.965683669, -0.3276624355, -0.4179797025, 0.3032716028}},
    {0.562827, 407.85, 0.28326, 3.86, {2.047480344, -0.2897343634, -0.3303450364, 0.2917571031}},
    {0.584127, 425.16, 0.27536, 3.92, {2.037347431, -0.2990591457, -0.4188830957, 0.3803677387}},
    {0.624285, 460.44, 0.27026, 3.247, {2.065416407, -0.2383662088, -0.1614404922, 0.2586815686}},
    {0.631054, 469.65, 0.27235, 3.2, {2.112634745, -0.2612694136, -0.2919234451, 0.30834429}},
    {0.657167, 498.05, 0.26706, 2.727, {2.023821979, -0.4235500901, -1.152810983, 0.9501390017}},
    {0.664064, 507.35, 0.26762, 2.704, {2.171345478, -0.2329973134, -0.267019794, 0.3786295241}},
    {0.688039, 540.15, 0.26312, 2.315, {2.197735334, -0.2750567641, -0.447144095, 0.4937709958}},
};
constexpr int lastFluid = static_cast<int>(std::size(referenceFluids)) - 1;
// The state's per-fluid arrays are filled for indices 0 to lastFluid, so a row added to the table
// without a matching slot in NglState would be written past the end. This stops the build instead.
static_assert(std::size(NglState{}.rdAtTemperature) == std::size(referenceFluids));

constexpr double kelvinPerRankine = 0.5555555555555556;
constexpr double rankineAt60DegF = 519.67;
constexpr double lowestKelvin = 227.15;
constexpr double highestKelvin = 366.15;
constexpr double lowestRelativeDensity = 0.35; // of the compressibility, and of the iteration's result
constexpr double highestIteratedRelativeDensity = 0.688;
constexpr int mostSteps = 10;

/// rho_sat(tau) = rho_c (1 + (k1 tau^0.35 + k3 tau^2 + k4 tau^3) / (1 + k2 tau^0.65)); a negative tau keeps its sign.
double saturatedDensity(const ReferenceFluid& fluid, double tau)
{
    // The array counts from 0, so k[0] is k1 and k[3] is k4. At tau 0 the fraction vanishes and
    // the result is the critical density.
    const double* k = fluid.k;
    return fluid.criticalDensity *
           (1 + (k[0] * powSigned(tau, 0.35) + k[2] * powSigned(tau, 2) + k[3] * powSigned(tau, 3)) /
                    (1 + k[1] * powSigned(tau, 0.65)));
}

/// The temperature in kelvin, limited to the method's range (both directions share the latches).
void checkTemperature(const LiquidContext& context, LiquidState& state, RangeMemory& memory)
{
    // Rounding to a tenth of a degree comes before the conversion, so the kelvin value and
    // everything derived from it rest on the rounded figure. For example, 60.04 becomes 60.0 deg
    // F, which is 519.67 / 1.8 = 288.706 K.
    state.temperature90 = roundToDecimals(state.temperature90, 1);
    state.ngl.temperatureK = (state.temperature90 + 459.67) * kelvinPerRankine;
    const RangeRule rule{
        LiquidEvent::NglTemperature, LiquidEvent::NglTemperatureBack, lowestKelvin, highestKelvin, false, -1e6f};
    const Side side = noteRange(state.ngl.temperatureK, rule, context.limits.nglTemperature, memory, context.events);
    // The excursion is noted either way; with keepOutOfRange the temperature itself then stays as
    // measured.
    if (side == Side::Inside || context.method.keepOutOfRange)
        return;
    const bool low = side == Side::Low;
    // All three forms of the temperature are replaced together, so that later steps agree on it.
    // The Fahrenheit figures match the kelvin limits: (-50.8 + 459.67) / 1.8 = 227.15 and (199.4 +
    // 459.67) / 1.8 = 366.15.
    state.ngl.temperatureK = low ? lowestKelvin : static_cast<double>(static_cast<float>(highestKelvin));
    state.temperature90 = low ? -50.8 : 199.4;
    state.temperature68 = convertIts90ToIpts68(state.temperature90);
}

/// The CTL of the pseudo-fluid of relative density `rd60` between the bracketing fluids of the state. The reduced
/// temperature is always held to 0 to 1; `reportReplacement` reports the value it was held to, else the computed one.
double pseudoFluidCtl(const LiquidContext& context, LiquidState& state, double rd60, RangeMemory& memory,
                      bool reportReplacement)
{
    const ReferenceFluid& l = state.ngl.lighter;
    const ReferenceFluid& h = state.ngl.heavier;
    // Delta is the position between the two fluids, 0 at the lighter and 1 at the heavier. For 0.5
    // between 0.470381 and 0.507025 it is 0.808, which gives a critical temperature of 352.46 +
    // 0.808 * 17.32 = 366.46 K. The two fluids must differ in rd60, or this divides by zero.
    const double delta = (rd60 - l.rd60) / (h.rd60 - l.rd60);
    const double tc = l.criticalKelvin + delta * (h.criticalKelvin - l.criticalKelvin);
    double tr = state.ngl.temperatureK / tc;

    // One latch, the high one, serves both sides of the range and all callers, while the memory
    // belongs to the caller. As the iteration comes through here many times for one density, the
    // latch limits a lasting excursion to a single event.
    RangeLatches& latch = context.limits.reducedTemperature;
    if (tr >= 0 && tr <= 1) {
        memory.lastGood = static_cast<float>(tr);
        if (latch.high) {
            latch.high = false;
            context.events.push_back({LiquidEvent::ReducedTemperatureBack, memory.reported, memory.lastGood});
        }
    } else {
        const double held = tr > 0 ? 1 : 0;
        if (!latch.high) {
            latch.high = true;
            memory.reported = static_cast<float>(reportReplacement ? held : tr);
            // A lastGood of 0 is taken to mean that no good value has been seen yet, so the held
            // value fills the event's first field.
            if (memory.lastGood == 0)
                memory.lastGood = static_cast<float>(held);
            context.events.push_back({LiquidEvent::ReducedTemperature, memory.lastGood, memory.reported});
        }
        tr = held;
    }

    // The factor 1.8 turns the critical temperature into degrees Rankine to match 519.67. With a
    // critical temperature of 366.46 K, tau60 is 0.212.
    const double tau60 = 1 - rankineAt60DegF / (1.8 * tc);
    const double tauT = 1 - tr;
    const double h0 = (l.criticalCompressibility * l.criticalDensity) / (h.criticalCompressibility * h.criticalDensity);
    // Blends the two saturated densities at the same tau. With delta 0 this is the lighter fluid's
    // density; with delta 1 it is the heavier one's times h0, and h0 then cancels in the ratio of
    // the two calls below.
    const auto pseudoDensity = [&](double tau) {
        const double lighter = saturatedDensity(l, tau);
        return lighter / (1 + delta * (lighter / (saturatedDensity(h, tau) * h0) - 1));
    };
    // An entered CTL is returned only after the range check above, so a reduced temperature out of
    // range raises its event in this mode too.
    if (!context.method.calculatedCtl)
        return context.method.userCtl;
    return pseudoDensity(tauT) / pseudoDensity(tau60);
}

/// The relative density at the flowing temperature of a fluid of `rd60`; sets the state's CTL.
double rdAtTemperature(const LiquidContext& context, LiquidState& state, double rd60)
{
    // Each call overwrites the CTL, so the state keeps that of the point evaluated last. After a
    // successful iteration that is the accepted point, before its relative density is rounded or
    // held.
    state.ctl = pseudoFluidCtl(context, state, rd60, context.limits.reducedTemperatureOfCtl, false);
    return rd60 * state.ctl;
}

void bracketWith(LiquidState& state, int heavier)
{
    // The index must lie between 1 and lastFluid, because the row before it is read as well. Both
    // searches guarantee this by starting at 1 and stopping at lastFluid.
    state.ngl.lighter = referenceFluids[heavier - 1];
    state.ngl.heavier = referenceFluids[heavier];
}

void selectReferenceFluids(const LiquidContext& context, LiquidState& state)
{
    NglState& ngl = state.ngl;
    ngl.rd60 = roundToDecimals(ngl.rd60, 4);
    const bool keep = context.method.keepOutOfRange;
    // With keepOutOfRange the limits widen to the ends of the table, 0.325022 and 0.688039. Beyond
    // those no pair of rows encloses the density.
    const double low = keep ? referenceFluids[0].rd60 : lowestRelativeDensity;
    const double high = keep ? referenceFluids[lastFluid].rd60 : highestIteratedRelativeDensity;
    const double rd60 = limited(ngl.rd60, LiquidEvent::NglBaseRelativeDensity, LiquidEvent::NglBaseRelativeDensityBack,
                                low, high, true, context, context.limits.nglBaseRelativeDensity);
    // The comparison is with the rounded value, so rounding alone leaves the base density as
    // given. Only a replaced relative density is written back, to keep the two in step.
    if (rd60 != ngl.rd60) {
        ngl.rd60 = rd60;
        state.baseDensity = rd60 * waterAt60DegFKgPerM3;
    }
    // Finds the first row above the density: 0.5 stops at 0.507025 and pairs it with 0.470381. A
    // density equal to a row's goes on to the next, making that row the lighter fluid with delta
    // 0; NaN ends at the last pair.
    int i = 1;
    while (i < lastFluid && !(ngl.rd60 < referenceFluids[i].rd60))
        ++i;
    bracketWith(state, i);
}

/// API MPMS 11.2.2: the compressibility F of a light hydrocarbon, in 1/psi, and CPL at the pressure above the
/// equilibrium vapour pressure.
void lightHydrocarbonCpl(const LiquidContext& context, LiquidState& state)
{
    LiquidLimits& limits = context.limits;
    const bool keep = context.method.keepOutOfRange;
    // The correlation takes the relative density to three decimals, so 0.5076 becomes 0.508. The
    // rounding is done on a local copy, and ngl.rd60 keeps its four decimals.
    double rd = std::trunc(state.ngl.rd60 * 1000 + 0.5) * 0.001;
    const RangeRule rdRule{LiquidEvent::CompressibilityRelativeDensity,
                           LiquidEvent::CompressibilityRelativeDensityBack,
                           lowestRelativeDensity,
                           0.637,
                           keep,
                           0,
                           0.64f};
    const Side rdSide = noteRange(rd, rdRule, limits.compressibilityRelativeDensity.latches,
                                  limits.compressibilityRelativeDensity.memory, context.events);
    if (rdSide != Side::Inside && !keep)
        rd = rdSide == Side::Low ? rdRule.low : rdRule.high;

    // The temperature to the nearest half degree.
    const double t90 = state.temperature90;
    // Truncation goes towards zero, so the sign is carried separately in `away`. For example, 60.3
    // gives 60.5, 60.8 gives 61, -10.3 gives -10.5 and -10.8 gives -11.
    const double whole = std::trunc(t90);
    const float fraction = static_cast<float>(std::fabs(t90 - whole));
    const double away = t90 < whole ? -1 : 1;
    double t = fraction < 0.25f ? whole : fraction < 0.75f ? whole + 0.5 * away : whole + away;
    t = limited(t, LiquidEvent::CompressibilityTemperature, LiquidEvent::CompressibilityTemperatureBack, -50, 140, true,
                context, limits.compressibilityTemperature);

    // The polynomials below use 459.7, not the 459.67 of the kelvin conversion; exchanging the two
    // would shift A and B.
    const double tr = t + 459.7;
    const double rd2 = rd * rd, rd4 = rd2 * rd2, rd6 = rd4 * rd2;
    const double tr2 = tr * tr, tr3 = tr2 * tr;
    const double s = (1.577439e-5 * rd2 - 2.1465891e-6) * tr2 - 1.0502139e-5 * rd4 * tr2 + 2.8324481e-7 * rd6 * tr3 -
                     0.95495939 + 7.2900662e-8 * rd2 * tr3 - 2.7769343e-7 * rd4 * tr3 + 0.03645838 * rd2 * tr -
                     0.05110158 * rd * tr;
    // A and B both carry a scale of 100000. A is rounded to a whole number; B is rounded at 1e8
    // and then multiplied by 0.001, which leaves it with three decimals.
    state.ngl.compressA = std::trunc(s * 100000 + 795.529 * tr + 913114.91 * rd + 0.5);
    state.ngl.compressB =
        std::trunc((2.2112678e-6 * rd2 * tr - 6.0357557e-10 * tr2 + 0.00088384 * rd - 0.00204016 * rd2) * 1e8 + 0.5) *
        0.001;
    // A static pressure below the vapour pressure counts as no excess pressure, which makes CPL
    // exactly 1. At 200 psia with a vapour pressure of 80, p is 120. Both pressures must already
    // be in the state.
    const float p = std::max(state.staticPsia - state.vaporPressurePsi, 0.0f);
    state.fp = 1 / (state.ngl.compressA + state.ngl.compressB * p);
    state.cpl = 1 / (1 - p * state.fp);
}

void pressureFactor(const LiquidContext& context, LiquidState& state)
{
    if (context.method.calculatedCpl) {
        lightHydrocarbonCpl(context, state);
    } else {
        // With an entered CPL no compressibility is worked out: fp takes 1, while compressA and
        // compressB keep whatever they held before.
        state.fp = 1;
        state.cpl = context.method.userCpl;
    }
}

void referenceDensities(LiquidState& state)
{
    const double t = state.ngl.temperatureK;
    for (int i = 0; i <= lastFluid; ++i) {
        const ReferenceFluid& fluid = referenceFluids[i];
        // Kept for startIteration(), which uses it to tell whether the lighter fluid of its pair
        // is above its critical temperature.
        state.ngl.reducedTemperature[i] = t / fluid.criticalKelvin;
        const double tau = 1 - t / fluid.criticalKelvin;
        const double tau60 = 1 - rankineAt60DegF / (1.8 * fluid.criticalKelvin);
        // A fluid above its critical temperature is passed over by the bracket search.
        state.ngl.rdAtTemperature[i] = tau < 0 || tau60 < 0
                                           ? -fluid.rd60
                                           : fluid.rd60 * saturatedDensity(fluid, tau) / saturatedDensity(fluid, tau60);
    }
}

void startIteration(const LiquidContext& context, LiquidState& state)
{
    NglState& ngl = state.ngl;
    // This search compares densities at the flowing temperature, not at 60 deg F, and stops at the
    // first row at or above the observed one. The rows on both sides become the ends of the
    // iteration.
    int i = 1;
    while (i < lastFluid && !(ngl.rdObserved <= ngl.rdAtTemperature[i]))
        ++i;
    ngl.iterationHigh = {referenceFluids[i].rd60, ngl.rdAtTemperature[i]};
    ngl.iterationLow = {referenceFluids[i - 1].rd60, ngl.rdAtTemperature[i - 1]};
    // The pair must be set before any rdAtTemperature() call below, since that reads the two
    // fluids from the state. It then stays fixed for the whole iteration.
    bracketWith(state, i);

    if (ngl.reducedTemperature[i - 1] > 1) {
        // The lighter fluid is above its critical temperature: start from the mixture whose critical one is T.
        const ReferenceFluid& l = ngl.lighter;
        const ReferenceFluid& h = ngl.heavier;
        // At 310 K between the rows critical at 305.33 and 333.67 K, the fraction is 4.67 / 28.34
        // = 0.165, so the low end starts at 0.355994 + 0.165 * 0.073283 = 0.368. This also
        // replaces the negative marker with a real density.
        const double rd60 =
            l.rd60 + (ngl.temperatureK - l.criticalKelvin) / (h.criticalKelvin - l.criticalKelvin) * (h.rd60 - l.rd60);
        ngl.iterationLow = {rd60, rdAtTemperature(context, state, rd60)};
    }
    // The first row, 0.325022, lies below the lowest relative density allowed, so the low end can
    // need raising to 0.35.
    if (ngl.iterationLow.rd60 < lowestRelativeDensity)
        ngl.iterationLow = {lowestRelativeDensity, rdAtTemperature(context, state, lowestRelativeDensity)};

    // The observed density is always held inside the bracket.
    RangeLatches& latches = context.limits.iterationBracket;
    // Taken before the density is replaced, so that the events carry the value that came in.
    const auto observed = static_cast<float>(ngl.rdObserved);
    if (ngl.rdObserved < ngl.iterationLow.rdAtTemperature) {
        if (!latches.low)
            context.events.push_back(
                {LiquidEvent::IterationBracket, observed, static_cast<float>(ngl.iterationLow.rdAtTemperature)});
        latches.low = true;
        ngl.rdObserved = ngl.iterationLow.rdAtTemperature;
    } else if (ngl.rdObserved > ngl.iterationHigh.rdAtTemperature) {
        if (!latches.high)
            context.events.push_back(
                {LiquidEvent::IterationBracket, observed, static_cast<float>(ngl.iterationHigh.rdAtTemperature)});
        latches.high = true;
        ngl.rdObserved = ngl.iterationHigh.rdAtTemperature;
    } else if (latches.any()) {
        latches = {};
        context.events.push_back(
            {LiquidEvent::IterationBracketBack, observed, static_cast<float>(ngl.iterationLow.rdAtTemperature)});
    }
}

/// One quadratic step through the three points towards the observed density; true when it lands on it.
bool stepIteration(const LiquidContext& context, LiquidState& state)
{
    NglState& ngl = state.ngl;
    const NglPoint l = ngl.iterationLow, m = ngl.iterationMid, h = ngl.iterationHigh;
    const double x = ngl.rdObserved;
    // The quadratic gives the relative density at 60 deg F as a function of that at temperature,
    // so putting x into it yields the next estimate directly. The ratio y eliminates c1 from the
    // two difference equations, leaving c2 alone. The three densities at temperature must differ,
    // or the divisions fail.
    const double y = (h.rdAtTemperature - l.rdAtTemperature) / (m.rdAtTemperature - l.rdAtTemperature);
    const double l2 = powSigned(l.rdAtTemperature, 2);
    const double c2 = ((h.rd60 - l.rd60) - (m.rd60 - l.rd60) * y) /
                      ((powSigned(h.rdAtTemperature, 2) - l2) - (powSigned(m.rdAtTemperature, 2) - l2) * y);
    const double c1 =
        ((h.rd60 - l.rd60) - c2 * (powSigned(h.rdAtTemperature, 2) - l2)) / (h.rdAtTemperature - l.rdAtTemperature);
    const double c0 = l.rd60 - c1 * l.rdAtTemperature - c2 * l2;
    double rd60 = c0 + c1 * x + c2 * powSigned(x, 2);
    // Outside the bracket the quadratic is not trusted: a line through the nearer two points stands for it.
    if (rd60 < l.rd60)
        rd60 = l.rd60 + (x - l.rdAtTemperature) * (m.rd60 - l.rd60) / (m.rdAtTemperature - l.rdAtTemperature);
    if (rd60 > h.rd60)
        rd60 = m.rd60 + (h.rd60 - m.rd60) * (x - m.rdAtTemperature) / (h.rdAtTemperature - m.rdAtTemperature);
    ngl.iterationNew = {rd60, rdAtTemperature(context, state, rd60)};
    const NglPoint n = ngl.iterationNew;
    if (std::fabs(static_cast<float>(n.rdAtTemperature - x)) < 1e-8f) {
        ngl.rd60Result = n.rd60;
        return true;
    }
    // The new point replaces the end on its own side of x, and the middle point replaces the other
    // end only if it lies across x. With x 0.5, a middle of 0.498 and a new point of 0.501, the
    // bracket becomes 0.498 to 0.501.
    if (n.rdAtTemperature > x) {
        ngl.iterationHigh = n;
        if (m.rdAtTemperature < x)
            ngl.iterationLow = m;
    } else if (n.rdAtTemperature < x) {
        ngl.iterationLow = n;
        if (m.rdAtTemperature > x)
            ngl.iterationHigh = m;
    }
    return false;
}

/// The relative density at 60 deg F whose value at the flowing temperature is the observed one.
VolumeCorrectionError iterateBaseDensity(const LiquidContext& context, LiquidState& state)
{
    NglState& ngl = state.ngl;
    const double x = ngl.rdObserved;
    bool found = false;
    for (int step = 0; step < mostSteps && !found; ++step) {
        const NglPoint l = ngl.iterationLow, h = ngl.iterationHigh;
        // The middle point is placed by linear interpolation. The clamp keeps it off both ends,
        // where it would coincide with one of them and leave the quadratic without three distinct
        // points.
        const double f = std::clamp((x - l.rdAtTemperature) / (h.rdAtTemperature - l.rdAtTemperature), 0.001, 0.999);
        const double mid = l.rd60 + f * (h.rd60 - l.rd60);
        ngl.iterationMid = {mid, rdAtTemperature(context, state, mid)};
        const NglPoint m = ngl.iterationMid;
        // Once the middle is within 1e-8 of an end and x lies between them, it is accepted without
        // a further quadratic step, whose differences would be close to zero.
        if ((m.rd60 - l.rd60 < 1e-8 && l.rdAtTemperature <= x && x <= m.rdAtTemperature) ||
            (h.rd60 - m.rd60 < 1e-8 && m.rdAtTemperature <= x && x <= h.rdAtTemperature)) {
            ngl.rd60Result = m.rd60;
            found = true;
        } else {
            found = stepIteration(context, state);
        }
    }
    // After ten steps without a match the density is given up: base and flowing density become 0,
    // and the error is both stored in the state and returned.
    if (!found) {
        state.error = VolumeCorrectionError::DensityOutOfRange;
        state.ctl = state.cpl = state.ctpl = state.fp = 1;
        state.baseDensity = state.flowingDensity = state.alpha60 = 0;
        return state.error;
    }
    ngl.rd60Result = roundToDecimals(ngl.rd60Result, 4);
    state.alpha60 = 0;

    // The result is always held to the range of the compressibility.
    RangeLatches& latches = context.limits.iteratedRelativeDensity;
    const auto result = static_cast<float>(ngl.rd60Result);
    if (ngl.rd60Result < lowestRelativeDensity || ngl.rd60Result > highestIteratedRelativeDensity) {
        const bool low = ngl.rd60Result < lowestRelativeDensity;
        const double limit = low ? lowestRelativeDensity : highestIteratedRelativeDensity;
        bool& latch = low ? latches.low : latches.high;
        if (!latch)
            context.events.push_back({LiquidEvent::IteratedRelativeDensity, result, static_cast<float>(limit)});
        latch = true;
        ngl.rd60Result = limit;
    } else if (latches.any()) {
        // The event names the limit that had stood in for the result. If both latches are set,
        // because results went from one side to the other without coming back inside, the high
        // limit is named.
        const double limit = latches.high ? highestIteratedRelativeDensity : lowestRelativeDensity;
        latches = {};
        context.events.push_back({LiquidEvent::IteratedRelativeDensityBack, static_cast<float>(limit), result});
    }
    // Derived from the rounded and held result, so that it agrees with rd60Result.
    state.baseDensity = ngl.rd60Result * waterAt60DegFKgPerM3;
    return VolumeCorrectionError::None;
}

} // namespace

VolumeCorrectionError nglFactorsFromBase(const LiquidContext& context, LiquidState& state)
{
    state.ngl.rd60 = state.baseDensity * perWaterAt60DegF;
    // Must precede the CTL, which reads the kelvin temperature, and the pressure factor, which
    // reads the Fahrenheit one.
    checkTemperature(context, state, context.limits.nglTemperatureFromBase);
    selectReferenceFluids(context, state);
    state.ctl = pseudoFluidCtl(context, state, state.ngl.rd60, context.limits.reducedTemperatureFromBase, true);
    pressureFactor(context, state);
    state.ctpl = combinedFactor(context.method, state.ctl, state.cpl);
    state.flowingDensity = 0;
    state.alpha60 = 0;
    return VolumeCorrectionError::None;
}

VolumeCorrectionError nglBaseFromObserved(const LiquidContext& context, LiquidState& state)
{
    NglState& ngl = state.ngl;
    checkTemperature(context, state, context.limits.nglTemperatureFromObserved);
    ngl.rdObserved = roundToDecimals(state.flowingDensity * perWaterAt60DegF, 4);
    const double rd =
        limited(ngl.rdObserved, LiquidEvent::NglObservedRelativeDensity, LiquidEvent::NglObservedRelativeDensityBack,
                0.21, 0.74, true, context, context.limits.nglObservedRelativeDensity);
    if (rd != ngl.rdObserved) {
        ngl.rdObserved = rd;
        state.flowingDensity = rd * waterAt60DegFKgPerM3;
    }
    // These three steps build on each other: the fluids' densities at the limited temperature, the
    // bracket chosen from them, and the search within that bracket.
    referenceDensities(state);
    startIteration(context, state);
    const VolumeCorrectionError error = iterateBaseDensity(context, state);
    // The compressibility reads ngl.rd60, so the result must be there before pressureFactor()
    // runs. With an entered CPL it is not needed, and ngl.rd60 is left as it was.
    if (context.method.calculatedCpl)
        ngl.rd60 = ngl.rd60Result;
    pressureFactor(context, state);
    state.ctpl = combinedFactor(context.method, state.ctl, state.cpl);
    return error;
}

} // namespace qd
