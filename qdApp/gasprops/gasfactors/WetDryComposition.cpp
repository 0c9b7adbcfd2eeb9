/*
 * Brings an analysis into the forms that the gas quality equations take: by table slot and by
 * AGA-8 component, each dry and wet. `Prepare` maps the slots to components, takes the analysed
 * water or, failing that, the saturated water that its caller got from `waterVaporCorrection`, and
 * makes room for what is added. `carbonAtoms` underlies the mapping, the methane number and the
 * test for a pure component.
 */
#include "gasprops/gasfactors/WetDryComposition.h"

#include <cmath>

namespace qd {
namespace {

using Code = GasComponentCode;

/// Of a paraffin; 0 for anything else.
int carbonAtoms(u8 code)
{
    // Indexed from C1, so the codes from C1 to nC10 must stay consecutive and in this order of
    // carbon counts.
    constexpr int fromMethane[]{1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 9, 10};
    if (code >= Code::C1 && code <= Code::nC10)
        return fromMethane[code - Code::C1];
    if (code >= Code::nC11 && code <= Code::nC15)
        return 11 + code - Code::nC11;
    return code == Code::neoC5 ? 5 : 0;
}

/// Neopentane counts as isopentane, and what is heavier than decane as decane.
Aga8Fractions<float> toAga8Components(const PerSlot<u8>& codes, const PerSlot<double>& fractions)
{
    Aga8Fractions<float> x{};
    double hexanesAndHeavier = 0;
    std::optional<double> hexanesPlus;
    for (size_t slot = 0; slot < gasFactorSlotCount; ++slot) {
        const u8 code = codes[slot];
        const auto fraction = static_cast<float>(fractions[slot]);
        // Several codes share iC5 and nC10, so these two add up, and are tested before the plain
        // assignment below.
        if (code == Code::iC5 || code == Code::neoC5)
            x[Aga8Order::iC5] += fraction;
        else if (carbonAtoms(code) >= 10)
            x[Aga8Order::nC10] += fraction;
        else if (code < gasComponentCount)
            x[aga8IndexOf[code]] = fraction;
        else if (code == Code::HexanesPlus)
            hexanesPlus = fractions[slot];
        if (carbonAtoms(code) >= 6)
            hexanesAndHeavier += fractions[slot];
    }
    // Hexanes-plus is split evenly, 0.01 into 0.005 of each, but only when the analysis has no
    // hexane or heavier of its own.
    if (hexanesPlus && hexanesAndHeavier == 0)
        x[Aga8Order::nC6] = x[Aga8Order::nC7] = static_cast<float>(*hexanesPlus / 2);
    return x;
}

} // namespace

double waterVaporCorrection(double baseDegF, double basePsia, double saturationDegF, double saturationPsia)
{
    constexpr double vapourPsiaAt60F = 0.2564;
    if (saturationDegF == 60 && std::abs(saturationPsia - basePsia) <= 0.1)
        return vapourPsiaAt60F / saturationPsia;

    const double A = std::exp(25.36794227 - 7170.42747964 / (saturationDegF + 389.5293906));
    const double B = std::exp(15.97666211 - 7737.37631961 / (saturationDegF + 483.28778105));
    const double lbPerMmscf = A / saturationPsia + B;
    // From pounds in a million cubic feet to a mole fraction; 18015250 is water's 18.01525
    // lb/lbmol times that million. Saturation at 60 degF and 14.73 psia gives about 840 lb.
    return lbPerMmscf * (baseDegF + 459.67) * 10.7316 / (basePsia * 18015250.0);
}

float methaneNumber(const PerSlot<double>& fractions, const PerSlot<u8>& codes)
{
    double h = 0;
    for (size_t slot = 0; slot < gasFactorSlotCount; ++slot)
        if (const int carbon = carbonAtoms(codes[slot]))
            h += fractions[slot] * ((2.0 * carbon + 2) / carbon);
    // Pure methane has h = 4, which gives 140.1 here and a methane number of 108.4.
    const double motorOctaneNumber = 508.04 * h - 406.14 - 173.55 * h * h + 20.17 * h * h * h;
    return static_cast<float>(1.624 * motorOctaneNumber - 119.1);
}

bool isPureComponent(u8 code)
{
    return code < gasComponentCount || carbonAtoms(code) != 0;
}

std::optional<WetDryComposition> WetDryComposition::Prepare(const PerSlot<u8>& codes, const PerSlot<double>& fractions,
                                                            double saturatedWater)
{
    const auto x = toAga8Components(codes, fractions);
    WetDryComposition gas{fractions, fractions, x, x, x[Aga8Order::H2O], 0};
    if (gas.water == 0)
        gas.water = gas.addedWater = saturatedWater;
    // Written as a negated range so that NaN is refused too.
    if (!(gas.water >= 0 && gas.water < 1))
        return std::nullopt;
    if (gas.water == 0)
        return gas;

    if (gas.addedWater > 0) {
        // Scaling comes before the water is set, or the water would shrink as well. With 0.02 of
        // water, 0.95 of methane becomes 0.931.
        for (float& fraction : gas.wet21)
            fraction = static_cast<float>(fraction * (1 - gas.water));
        gas.wet21[Aga8Order::H2O] = static_cast<float>(gas.water);
        for (double& fraction : gas.wet29)
            fraction = static_cast<float>(fraction * (1 - gas.water));
    }
    for (size_t slot = 0; slot < gasFactorSlotCount; ++slot)
        if (codes[slot] == Code::H2O)
            gas.dry29[slot] = 0;
    normalize(gas.wet21);
    normalize(gas.dry21);
    return gas;
}

} // namespace qd
