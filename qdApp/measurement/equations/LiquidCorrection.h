#pragma once

#include "platform/Bytes.h"

#include <vector>

/// \file
/// The temperature and pressure correction of a liquid to base conditions (60 deg F, 0 psig): crude oils, refined
/// products, lubricating oils and special applications by API MPMS Chapter 11.1 (2004), water by its own density
/// and compressibility, and NGL and LPG by the reference-fluid method of GPA TP-27 with the compressibility of
/// API MPMS Chapter 11.2.2. Everything inside is double precision, in deg F, psi and kg/m3.
///
/// A correction works on a `LiquidState` that the meter run keeps from period to period, and on limit latches that
/// are saved with its settings: an input outside a limit of the standard raises an event once per excursion, and
/// another when it comes back, and is replaced by the limit unless the method keeps it.

namespace qd {

enum class LiquidProduct : u8 {
    CrudeOil,
    FuelOil,
    JetFuel,
    TransitionDiesel,
    Gasoline,
    LubeOil,
    SpecialApplication, ///< only a user-entered alpha60
    Water,
    NglLpg,
};
constexpr u32 liquidProductCount = 9;
/// A product code without constants is refused where it is written.
constexpr bool isLiquidProductCode(u32 code)
{
    return code < liquidProductCount;
}

enum class VolumeCorrectionError : u8 { None, DensityOutOfRange, MissingAlpha60 };

/// The events of the limit checks; each has one for going outside and one for coming back.
enum class LiquidEvent : u16 {
    NglTemperature = 767,
    NglObservedRelativeDensity = 768,
    Temperature = 769,
    Alpha60 = 770,
    CompressibilityRelativeDensity = 771,
    ReducedTemperature = 772,
    NglBaseRelativeDensity = 773,
    ObservedDensity = 774,
    BaseDensity = 775,
    Pressure = 776,
    NglTemperatureBack = 778,
    NglObservedRelativeDensityBack = 779,
    TemperatureBack = 780,
    Alpha60Back = 781,
    CompressibilityRelativeDensityBack = 782,
    ReducedTemperatureBack = 783,
    NglBaseRelativeDensityBack = 784,
    ObservedDensityBack = 785,
    BaseDensityBack = 786,
    PressureBack = 787,
    IterationBracket = 788,
    IterationBracketBack = 789,
    IteratedRelativeDensity = 790,
    IteratedRelativeDensityBack = 791,
    CompressibilityTemperatureBack = 795,
    CompressibilityTemperature = 796,
};

struct LiquidEventRecord {
    LiquidEvent code;
    float oldValue;
    float newValue;
};
using LiquidEvents = std::vector<LiquidEventRecord>;

/// One latch a side, set while the input lies beyond that limit.
struct RangeLatches {
    bool low = false;
    bool high = false;
    bool any() const { return low || high; }
};

/// The values that the events of a check report.
struct RangeMemory {
    float lastGood = 0; ///< the last value inside; 0 until there was one
    float reported = 0; ///< the value reported on going outside
};

struct RangeCheckState {
    RangeLatches latches;
    RangeMemory memory;
};

/// The limit checks of the corrections. The settings bytes that keep each latch are given beside it.
struct LiquidLimits {
    RangeCheckState temperature;     ///< 562, 563
    RangeCheckState userAlpha60;     ///< 564, 565
    RangeCheckState pressure;        ///< 576 (high only)
    RangeCheckState baseDensity;     ///< 573, 574
    RangeCheckState observedDensity; ///< 571, 572

    RangeLatches nglTemperature; ///< 560, 561; each direction reports its own values
    RangeMemory nglTemperatureFromBase{-1e6f, 0};
    RangeMemory nglTemperatureFromObserved{-1e6f, 0};
    RangeCheckState nglObservedRelativeDensity; ///< 558, 559
    RangeCheckState nglBaseRelativeDensity;     ///< 569, 570
    RangeLatches reducedTemperature;            ///< 568, one latch for both sides (kept in `high`)
    RangeMemory reducedTemperatureOfCtl;
    RangeMemory reducedTemperatureFromBase;
    RangeLatches iterationBracket;                  ///< 577, 578
    RangeLatches iteratedRelativeDensity;           ///< 579, 580
    RangeCheckState compressibilityRelativeDensity; ///< 566, 567
    RangeCheckState compressibilityTemperature;     ///< 581, 582
};

/// How the meter run's settings ask for the correction.
struct LiquidMethod {
    LiquidProduct product = LiquidProduct::CrudeOil;
    bool calculatedAlpha60 = true; ///< else the user's, and no density ranges apply
    bool calculatedCtl = true;
    float userCtl = 1;
    bool calculatedCpl = true;
    float userCpl = 1;
    bool useCtl = true; ///< CTL enters the combined factor
    bool useCpl = true;
    bool keepOutOfRange = true; ///< report an input beyond a limit, but go on with it
};

/// A fluid of the reference-fluid method: relative density at 60 deg F, critical temperature (K), compressibility
/// and density, and the coefficients of its saturated density.
struct ReferenceFluid {
    double rd60;
    double criticalKelvin;
    double criticalCompressibility;
    double criticalDensity;
    double k[4];
};

/// A point of the NGL iteration: a relative density at 60 deg F and the same fluid's at the flowing temperature.
struct NglPoint {
    double rd60 = 0;
    double rdAtTemperature = 0;
};

struct NglState {
    double rd60 = 0;       ///< base relative density, of the bracket selection and the compressibility
    double rdObserved = 0; ///< at the flowing temperature
    ReferenceFluid lighter{};
    ReferenceFluid heavier{};
    double reducedTemperature[12]{}; ///< T / Tc of each reference fluid
    double rdAtTemperature[12]{};    ///< relative density of each reference fluid at T
    NglPoint iterationHigh, iterationLow, iterationMid, iterationNew;
    double rd60Result = 0; ///< kept: a calculated CPL after a failed iteration uses the last good one
    double temperatureK = 0;
    double compressA = 0; ///< terms of the compressibility, F = 1 / (A + B P)
    double compressB = 0;
};

struct LiquidState {
    // Conditions, replaced by their limits where the method asks.
    double temperature90 = 0; ///< flowing, deg F on ITS-90
    double temperature68 = 0; ///< the same on IPTS-68
    double pressure = 0;      ///< psi above the equilibrium vapour pressure (or gauge)
    float staticPsia = 0;     ///< for the NGL compressibility: the static pressure and the vapour pressure, in psi
    float vaporPressurePsi = 0;
    float userAlpha60 = 0; ///< per deg F; a special application's is replaced here by its limit

    double baseDensity = 0;    ///< kg/m3 at 60 deg F
    double flowingDensity = 0; ///< kg/m3 at flowing conditions: the observed density

    double alpha60 = 0; ///< per deg F
    double k0 = 0, k1 = 0, k2 = 0;
    double ctl = 1;
    double fp = 0; ///< compressibility factor: Fp in 1e-5/psi by 11.1, F in 1/psi for NGL
    double cpl = 1;
    double ctpl = 1;
    bool notConverged = false;
    VolumeCorrectionError error = VolumeCorrectionError::None;

    NglState ngl;
};

/// CTL times CPL, each where the method lets it enter.
constexpr double combinedFactor(const LiquidMethod& method, double ctl, double cpl)
{
    return (method.useCtl ? ctl : 1) * (method.useCpl ? cpl : 1);
}

/// What a correction needs beside its state.
struct LiquidContext {
    const LiquidMethod& method;
    LiquidLimits& limits;
    LiquidEvents& events;
};

/// The factors at flowing conditions from `baseDensity`; the base-density range applies when `checkBase`.
/// Returns MissingAlpha60 for a special application without the user's alpha60 (all factors 1, densities 0).
VolumeCorrectionError apiFactorsFromBase(const LiquidContext& context, LiquidState& state, bool checkBase);

/// The base density from the observed `flowingDensity`, by iteration; `notConverged` after 15 passes, with the last
/// estimate kept.
VolumeCorrectionError apiBaseFromObserved(const LiquidContext& context, LiquidState& state);

/// Dalpha of that iteration: how fast alpha60 falls as the base density estimate `rho` (kg/m3) rises, so that each
/// step is close to Newton's. The refined products take it by density band, each band's lower bound included; an
/// estimate in no band keeps `previous`. 0 for the products without calculated alpha60.
double densityDerivativeFactor(LiquidProduct product, double rho, double previous);

/// Water's CTL (its density at the flowing temperature over that at 60 deg F) and CPL; no limits, no user factors.
void waterFactors(const LiquidMethod& method, LiquidState& state);

/// NGL and LPG. From the base density the flowing density and alpha60 are left 0.
VolumeCorrectionError nglFactorsFromBase(const LiquidContext& context, LiquidState& state);
/// DensityOutOfRange when the iteration finds no relative density in 10 steps (CTL 1, densities 0).
VolumeCorrectionError nglBaseFromObserved(const LiquidContext& context, LiquidState& state);

enum class LiquidDirection : u8 {
    None,           ///< nothing is corrected: the factors keep their values
    ObservedToBase, ///< a measured density, or one entered at flowing conditions
    BaseToFlowing,  ///< a density entered at base conditions
};

/// A density entered at base conditions is corrected only where those are 60 deg F and 14.696 psia.
LiquidDirection liquidDirection(bool measuredDensity, bool enteredAtFlowing, float baseDegF, float basePsia);

/// The correction that the product and the direction call for.
VolumeCorrectionError correctLiquid(LiquidDirection direction, const LiquidContext& context, LiquidState& state);

} // namespace qd
