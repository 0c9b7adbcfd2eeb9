#include "gasprops/Aga8Gross.h"

#include "gasprops/GasState.h"
#include "gasprops/GrossVirials.h"

#include <optional>

namespace qd {
namespace {

constexpr const FpvCoefficients& constants = defaultFpvCoefficients;
constexpr auto normalKelvin = static_cast<float>(constants.zeroCelsius);
constexpr auto idealNormalVolume = static_cast<float>(constants.idealVolumeAtm);
constexpr auto R = static_cast<float>(gasConstantMPa);
constexpr float typicalB = -0.065f; ///< where the iterations start, m3/kmol
constexpr int passLimit = 100;

GrossVirials<float> virialsAt(const Aga8GrossState& state, float kelvin)
{
    return {constants, kelvin, state.xCH, state.xN2, state.xCO2};
}

/// Of a gas whose second virial coefficient at 0 deg C is `normalB`.
float molarMass(const Aga8GrossState& state, float normalB)
{
    return (normalB + idealNormalVolume) * state.G0 * static_cast<float>(constants.airDensity);
}

void setHydrocarbon(Aga8GrossState& state, float kJPerMol)
{
    state.b = hydrocarbonVirial(constants.bCH, kJPerMol);
    state.c = hydrocarbonVirial(constants.cCH, kJPerMol);
    aga8GrossMixtureVirials(state, state.T);
    state.Zb = 1 + state.Bmix / state.T * state.P * inverseGasConstantMPa;
}

/// Repeats `pass`, which returns the change that it made, for as long as that shrinks below `previous` and each change
/// before it. True when it got small enough.
template <class Pass>
bool settle(float tolerance, int passes, float previous, Pass pass)
{
    for (int count = 1;; ++count) {
        const float change = pass();
        if (change <= tolerance)
            return true;
        if (!(change < previous) || count == passes)
            return false;
        previous = change;
    }
}

/// Method 2: the hydrocarbon's molar mass, and from it its heating value, follow from the relative density.
bool solveHydrocarbon(Aga8GrossState& state)
{
    const auto inertMass = static_cast<float>(constants.molarMassCO2 * state.xCO2 + constants.molarMassN2 * state.xN2);
    float normalB = typicalB;
    float mass = 0;
    // A first change of 1 m3/kmol or more means a gas far outside the method's range: it does not settle.
    constexpr float largestFirstChange = 1;
    const bool settled = settle(5e-7f, passLimit + 1, largestFirstChange, [&] {
        mass = (molarMass(state, virialsAt(state, normalKelvin).mixtureB(normalB)) - inertMass) / state.xCH;
        const float before = normalB;
        normalB = 0.0838137f - 0.00851644f * mass;
        return std::abs(normalB - before);
    });
    const float kgPerM3 = mass / (normalB + 22.710812f);
    setHydrocarbon(state, 1067.943f * kgPerM3 + 134.2153f);
    return settled;
}

/// Method 1: the balances of mass and of heat give the nitrogen and the hydrocarbon's heating value.
bool solveHydrocarbonAndNitrogen(Aga8GrossState& state, float MJPerM3)
{
    constexpr float combustionKelvin = 298.15f; // of the heating values that the correlations take
    const float heat = MJPerM3 * (1 + 1.027e-4f * (state.T - combustionKelvin));
    float normalB = typicalB;
    float kJPerMol = 0;
    state.Zb = 1;
    return settle(5e-6f, passLimit, INFINITY, [&] {
        const float molarHeat = heat * state.Zb * R * state.T / state.P;
        const double otherMass = constants.molarMassN2 * (1 - state.xCO2) + constants.molarMassCO2 * state.xCO2 +
                                 constants.molarMassCH1 * molarHeat;
        state.xCH = static_cast<float>((otherMass - molarMass(state, normalB)) /
                                       (constants.molarMassN2 - constants.molarMassCH0));
        state.xN2 = 1 - state.xCH - state.xCO2;

        const float before = kJPerMol;
        kJPerMol = molarHeat / state.xCH;
        setHydrocarbon(state, kJPerMol);
        normalB = virialsAt(state, normalKelvin).mixtureB(state.b(normalKelvin));
        return std::abs(1 - before / kJPerMol);
    });
}

/// False when these inputs already describe no gas.
bool begin(Aga8GrossState& state, float relativeDensity, float co2Percent, float baseDegF, float basePsia)
{
    state = {.xCO2 = co2Percent * 0.01f, .T = kelvinFromDegF(baseDegF), .P = megapascalFromPsia(basePsia)};
    state.G0 = relativeDensityToNormal(relativeDensity, state.T);
    return isGasState(state.T, state.P) && state.G0 > 0 && state.xCO2 >= 0;
}

u32 finish(Aga8GrossState& state, bool settled, float* Zb)
{
    const bool isGas = isPositiveNumber(state.Zb) && state.xCH > 0;
    if (!isGas)
        state = {.Zb = 1};
    if (Zb)
        *Zb = state.Zb;
    return isGas && settled ? 0 : 1;
}

/// Two densities between which the pressure passes its target.
class Bracket {
public:
    Bracket(const Aga8GrossState& state, float MPa, float kelvin)
        : state_(state), MPa_(MPa), kelvin_(kelvin), low_(at(0)), high_(at(greatestDensity))
    {
    }

    /// A pass tries the secant and an inverse parabola, and bisects unless these halved the bracket. So it ends, at the
    /// latest, with no other `float` between the ends.
    std::optional<float> solve()
    {
        if (!solved() && !(low_.excess < 0 && high_.excess > 0 && std::isfinite(high_.excess)))
            return std::nullopt;
        for (int pass = 0; pass < passLimit && !solved(); ++pass) {
            const Point a = low_, b = high_;
            const Point secant = narrow(a.density - a.excess * (b.density - a.density) / (b.excess - a.excess));
            narrow(parabolaTerm(a, b, secant) + parabolaTerm(b, secant, a) + parabolaTerm(secant, a, b));
            if (high_.density - low_.density > (b.density - a.density) / 2)
                narrow(middle());
        }
        return solved() ? std::optional(best().density) : std::nullopt;
    }

private:
    static constexpr float greatestDensity = 8;
    static constexpr float toleranceMPa = 1e-6f;

    struct Point {
        float density;
        float excess;
    };

    Point at(float density) const { return {density, aga8GrossPressure(state_, density, kelvin_) - MPa_}; }
    Point best() const { return std::abs(high_.excess) < std::abs(low_.excess) ? high_ : low_; }
    float middle() const { return (low_.density + high_.density) / 2; }
    bool isInside(float density) const { return density > low_.density && density < high_.density; }
    bool solved() const { return std::abs(best().excess) <= toleranceMPa || !isInside(middle()); }

    static float parabolaTerm(Point p, Point q, Point r)
    {
        return p.density * q.excess * r.excess / ((p.excess - q.excess) * (p.excess - r.excess));
    }

    /// Moves one end to the guess, or to the middle when the guess is outside or no number.
    Point narrow(float guess)
    {
        const Point point = at(isInside(guess) ? guess : middle());
        if (!solved())
            (point.excess < 0 ? low_ : high_) = point;
        return point;
    }

    const Aga8GrossState& state_;
    float MPa_;
    float kelvin_;
    Point low_;
    Point high_;
};

} // namespace

u32 aga8GrossCharacterize(Aga8GrossState& state, float relativeDensity, float co2Percent, float n2Percent,
                          float baseDegF, float basePsia, float* Zb)
{
    const bool usable = begin(state, relativeDensity, co2Percent, baseDegF, basePsia) && n2Percent >= 0;
    state.xN2 = n2Percent * 0.01f;
    state.xCH = 1 - state.xN2 - state.xCO2;
    return finish(state, usable && solveHydrocarbon(state), Zb);
}

u32 suSgergCompute(Aga8GrossState& state, float relativeDensity, float co2Percent, float btuPerScf, float baseDegF,
                   float basePsia, float* Zb)
{
    const auto MJPerM3 = static_cast<float>(btuPerScf * 0.03725895101513844);
    const bool usable = begin(state, relativeDensity, co2Percent, baseDegF, basePsia) && MJPerM3 > 0;
    return finish(state, usable && solveHydrocarbonAndNitrogen(state, MJPerM3), Zb);
}

float aga8GrossFpv(Aga8GrossState& state, float degF, float psia, float* Zf, u32& status)
{
    constexpr float least = 1e-5f;
    const float kelvin = kelvinFromDegF(degF);
    const float MPa = megapascalFromPsia(psia);
    aga8GrossMixtureVirials(state, kelvin);

    status = Aga8GrossStatus::Ok;
    const bool solvable = state.xCH > 0 && isGasState(kelvin, MPa);
    const float density = solvable ? aga8GrossSolveDensity(state, MPa, kelvin, status) : 0;
    if (density < least) {
        status = Aga8GrossStatus::NoDensity;
        return 1;
    }
    state.Zf = 1 + (state.Bmix + state.Cmix * density) * density;
    if (state.Zf < least) {
        status = Aga8GrossStatus::NoCompressibility;
        return 1;
    }
    if (Zf)
        *Zf = state.Zf;
    return supercompressibility(state.Zb, state.Zf);
}

float relativeDensityToNormal(float relativeDensity, float kelvin)
{
    return relativeDensity * (1 + 2.1113e-5f * (kelvin - normalKelvin));
}

float aga8GrossMixtureVirials(Aga8GrossState& state, float kelvin)
{
    const auto virials = virialsAt(state, kelvin);
    state.Bmix = virials.mixtureB(state.b(kelvin));
    state.Cmix = virials.mixtureC(state.c(kelvin));
    return state.Cmix;
}

float aga8GrossPressure(const Aga8GrossState& state, float kmolPerM3, float kelvin)
{
    return ((state.Cmix * kmolPerM3 + state.Bmix) * kmolPerM3 + 1) * kmolPerM3 * kelvin * R;
}

float aga8GrossSolveDensity(const Aga8GrossState& state, float MPa, float kelvin, u32& status)
{
    const auto density = Bracket(state, MPa, kelvin).solve();
    if (!density)
        status = Aga8GrossStatus::NoDensity;
    return density.value_or(0);
}

} // namespace qd
