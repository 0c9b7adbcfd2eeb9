/*
 * Turns an analysis and a table of component properties into relative density, compressibility,
 * density, heating values, Wobbe index and liquid yield. `computeGasQuality` works out the water
 * that the gas takes up, has `WetDryComposition::Prepare` build the dry and wet compositions, and
 * lets one short-lived `GasQuality` fill the results. Within `fill` the order is fixed: ideal
 * relative densities feed the compressibility, and that in turn feeds the real relative density,
 * the heating values and the liquid yields. Relative density, compressibility and heating value
 * are carried as dry and wet values until the settings select one.
 */
#include "gasprops/gasfactors/GasQuality.h"

#include "gasprops/Aga8Detail.h"
#include "gasprops/GasState.h"
#include "gasprops/Nx19.h"
#include "gasprops/gasfactors/WetDryComposition.h"

namespace qd {
namespace {

using Method = GasFactorMethod;
using Basis = HeatingValueBasis;

// One quantity for the gas without its water vapour and with it. Brace initialisers rely on this
// order, dry first.
struct DryAndWet {
    double dry, wet;
};

// `secondary` sums the table's second heating value column. It is for the dry gas, except that
// `realHeatingValues` takes the wet gas for the two methods at the table's base.
struct HeatingValues {
    double dry, wet, secondary;
};

// The start value 0.0 makes the sum run in double; an integer 0 would cut each partial sum to a
// whole number.
double weightedSum(const PerSlot<float>& column, const PerSlot<double>& fractions)
{
    return std::inner_product(column.begin(), column.end(), fractions.begin(), 0.0);
}

/// One computation.
class GasQuality {
public:
    // Keeps references to its arguments, which must outlive it. The pressure ratio falls back to 1
    // when either pressure is 0, so that yields and heating values stay unscaled instead of
    // becoming zero or infinite. The molar density is P / (R T): 0.101325 MPa and 288.15 K give
    // about 0.0423 kmol/m3.
    GasQuality(const GasFactorSettings& settings, const WaterProperties& water, const GasQualityConditions& base,
               const WetDryComposition& gas)
        : settings_(settings), columns_(settings.columns), water_(water), base_(base), gas_(gas),
          pressureRatio_(base.referencePsia == 0 || base.basePsia == 0 ? 1 : base.basePsia / base.referencePsia),
          idealMolarDensity_(base.baseMPa / (base.baseKelvin * gasConstantMPa))
    {
    }

    int fill(GasFactorResults& results) const
    {
        u32 nx19Status = 0;
        const DryAndWet G = idealRelativeDensity(columns_.relativeDensity);
        const DryAndWet Z = compressibility(G, nx19Status);
        // Real over ideal is the air's compressibility over the gas's: 0.6 * 0.999566 / 0.998
        // gives 0.6009.
        const DryAndWet realG{G.dry * settings_.airCompressibility / Z.dry,
                              G.wet * settings_.airCompressibility / Z.wet};
        results.compressibility = static_cast<float>(Z.dry);
        results.realRelativeDensity = static_cast<float>(realG.dry);
        // G times the molar mass of air is the gas's molar mass, which turns kmol/m3 into kg/m3.
        results.baseDensity = static_cast<float>(idealMolarDensity_ * G.dry * settings_.airMolarMass / Z.dry);

        const DryAndWet factor = basisFactor();
        const HeatingValues ideal{factor.dry * weightedSum(columns_.primaryHeatingValue, gas_.dry29),
                                  factor.wet * weightedSum(columns_.primaryHeatingValue, gas_.wet29),
                                  factor.dry * weightedSum(columns_.secondaryHeatingValue, gas_.dry29)};
        const HeatingValues real = realHeatingValues(ideal, Z);
        const double selected = selectedHeatingValue(real);
        results.idealHeatingValue = static_cast<float>(ideal.dry);
        results.realHeatingValue = static_cast<float>(real.dry);
        results.selectedHeatingValue = static_cast<float>(selected);

        // On a mass basis no Wobbe index is given, and a relative density of 0 would divide by
        // zero; both cases report 0.
        const bool hasWobbe = realG.dry != 0 && settings_.basis != Basis::Mass;
        const double selectedG = settings_.selectedHeatingValue == SelectedHeatingValue::Wet ? realG.wet : realG.dry;
        results.wobbeIndex = hasWobbe ? static_cast<float>(real.dry / std::sqrt(realG.dry)) : 0;
        results.selectedWobbeIndex = hasWobbe ? static_cast<float>(selected / std::sqrt(selectedG)) : 0;

        fillSlots(results, factor.dry, Z.dry);
        // A failure of NX-19 does not stop the computation: Z is then 1, the results are filled
        // all the same, and the status tells of it.
        return nx19Status == 0 ? GasFactorStatus::Ok : GasFactorStatus::Nx19Range;
    }

private:
    void fillSlots(GasFactorResults& results, double basisFactor, double Z) const
    {
        double total = 0;
        for (size_t slot = 0; slot < gasFactorSlotCount; ++slot) {
            const double x = gas_.dry29[slot];
            // An excluded slot reports 0 itself and adds nothing to the total.
            const double yield =
                settings_.excludedFromLiquidYield[slot] ? 0 : columns_.liquidYield[slot] * x / Z * pressureRatio_;
            total += yield;
            results.slotLiquidYield[slot] = static_cast<float>(yield);
            results.slotRelativeDensity[slot] = static_cast<float>(columns_.relativeDensity[slot] * x);
            results.slotHeatingValue[slot] = static_cast<float>(columns_.primaryHeatingValue[slot] * basisFactor * x);
        }
        results.liquidYield = static_cast<float>(total);
    }

    /// The column with 0 in the slots whose code fails the test.
    PerSlot<float> only(PerSlot<float> column, bool (*counts)(u8 code)) const
    {
        for (size_t slot = 0; slot < gasFactorSlotCount; ++slot)
            if (!counts(settings_.codes[slot]))
                column[slot] = 0;
        return column;
    }

    DryAndWet idealRelativeDensity(const PerSlot<float>& column) const
    {
        // Water from saturation is not in `wet29`, so it is added here. Analysed water is there
        // already and leaves `addedWater` at 0, so it counts once.
        return {weightedSum(column, gas_.dry29),
                water_.relativeDensity * gas_.addedWater + weightedSum(column, gas_.wet29)};
    }

    /// Takes a molar heating value to the basis that is reported.
    DryAndWet basisFactor() const
    {
        if (settings_.basis == Basis::Molar)
            return {idealMolarDensity_, idealMolarDensity_};
        if (settings_.basis != Basis::Mass)
            return {1, 1};
        const DryAndWet G = idealRelativeDensity(only(columns_.relativeDensity, isPureComponent));
        // A relative density of 0.6 means 0.6 * 28.9625 = 17.3775 kg/kmol, hence a factor of about
        // 0.0575.
        return {1 / (settings_.airMolarMass * G.dry), 1 / (settings_.airMolarMass * G.wet)};
    }

    /// 1 once `status` tells of a failure, this one or an earlier one.
    double nx19Z(const Aga8Fractions<float>& x, double relativeDensity, u32& status) const
    {
        float Fp = 1, Ft = 1, Z = 1;
        calcNx19AdjustFactors(Nx19Method::Automatic, x[Aga8Order::CO2] * 100, x[Aga8Order::N2] * 100,
                              static_cast<float>(relativeDensity), x[Aga8Order::C1] * 100, Fp, Ft);
        calcNx19Fpv(Fp, Ft, static_cast<float>(base_.basePsia), static_cast<float>(base_.baseDegF), &Z, status);
        return status == 0 ? Z : 1;
    }

    double aga8DetailBaseZ(Aga8Fractions<float> x) const
    {
        Aga8DetailState state{};
        CAGA8::DetailCharacterizeFractions(static_cast<float>(base_.baseDegF), static_cast<float>(base_.basePsia), x,
                                           state);
        return state.Zb;
    }

    DryAndWet compressibility(DryAndWet G, u32& nx19Status) const
    {
        const double dry = weightedSum(columns_.summationFactor, gas_.dry29);
        switch (settings_.method) {
        // The braces fix the order, dry before wet. Both share the status, so a dry failure makes
        // the wet Z 1 as well.
        case Method::Nx19: return {nx19Z(gas_.dry21, G.dry, nx19Status), nx19Z(gas_.wet21, G.wet, nx19Status)};
        case Method::Aga8:
        case Method::Aga8AtTableBase: return {aga8DetailBaseZ(gas_.dry21), aga8DetailBaseZ(gas_.wet21)};
        // The square of the sum is used as it stands here and in the next case, while `Summation`
        // below multiplies it by the base pressure.
        case Method::SummationMolar: return {1 - dry * dry, 1 - dry * dry};
        case Method::SummationAtTableBase: return {1 - dry * dry, 1};
        case Method::Ideal: return {1, 1};
        case Method::Summation: break;
        }
        // The water slot is taken out because `gas_.water` holds the water whether analysed or
        // added; analysed water would otherwise count twice.
        const auto others = only(columns_.summationFactor, [](u8 code) { return code != GasComponentCode::H2O; });
        const double wet = water_.summationFactor * gas_.water + weightedSum(others, gas_.wet29);
        return {1 - base_.basePsia * dry * dry, 1 - base_.basePsia * wet * wet};
    }

    HeatingValues realHeatingValues(HeatingValues sums, DryAndWet Z) const
    {
        const Method method = settings_.method;
        double scale = pressureRatio_;
        // These two methods report plain column sums at the table's base, so the basis factor and
        // the pressure ratio are both dropped.
        if (method == Method::Aga8AtTableBase || method == Method::SummationAtTableBase) {
            sums = {weightedSum(columns_.primaryHeatingValue, gas_.dry29),
                    weightedSum(columns_.primaryHeatingValue, gas_.wet29),
                    weightedSum(columns_.secondaryHeatingValue, gas_.wet29)};
            scale = 1;
        } else if (method == Method::SummationMolar) {
            // Takes a molar sum to a volume: 900 per kmol at 0.0423 kmol/m3 is 38.07 per m3,
            // before the division by Z.
            scale = settings_.basis == Basis::Volume ? idealMolarDensity_ : 1;
        }

        if (method == Method::Ideal || settings_.basis == Basis::Mass)
            return sums;
        if (settings_.basis > Basis::AlternateVolume)
            return {0, 0, sums.secondary};
        return {scale * sums.dry / Z.dry, scale * sums.wet / Z.wet, scale * sums.secondary / Z.dry};
    }

    double selectedHeatingValue(const HeatingValues& real) const
    {
        constexpr double waterVapourPsia = 0.25636;
        switch (settings_.selectedHeatingValue) {
        case SelectedHeatingValue::Secondary: return real.secondary;
        case SelectedHeatingValue::Dry: return real.dry;
        case SelectedHeatingValue::Wet:
            if (settings_.method != Method::SummationMolar)
                return real.wet;
            // At a base of 14.73 psia the factor is 1 - 0.0174 = 0.9826.
            return settings_.basis == Basis::Mass ? 0 : (1 - waterVapourPsia / base_.basePsia) * real.secondary;
        }
        return 0;
    }

    const GasFactorSettings& settings_;
    const ComponentColumns& columns_;
    const WaterProperties& water_;
    const GasQualityConditions& base_;
    const WetDryComposition& gas_;
    double pressureRatio_;     ///< base to reference
    double idealMolarDensity_; ///< kmol/m3
};

} // namespace

int computeGasQuality(const GasFactorSettings& settings, const WaterProperties& water,
                      const GasQualityConditions& conditions, GasFactorResults& results)
{
    const double saturated = waterVaporCorrection(conditions.baseDegF, conditions.basePsia, conditions.saturationDegF,
                                                  conditions.saturationPsia);
    // The test keeps 0 percent at exactly 0 even when a saturation pressure of 0 makes `saturated`
    // infinite: infinity times 0 is NaN, which `Prepare` refuses.
    const double added = settings.saturationPercent == 0 ? 0 : saturated * settings.saturationPercent * 0.01;
    const auto gas = WetDryComposition::Prepare(settings.codes, results.composition, added);
    if (!gas)
        return GasFactorStatus::BadSaturation;
    results.methaneNumber = methaneNumber(results.composition, settings.codes);
    return GasQuality(settings, water, conditions, *gas).fill(results);
}

} // namespace qd
