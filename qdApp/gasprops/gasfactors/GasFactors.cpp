/*
 * Turns a gas analysis into heating values, densities and related results, and offers the meter
 * run the ones it may use. A computation fits the analysis to the table's slots, works on a copy
 * of the results in fixed units, and publishes it in the owner's units if the figures are finite.
 * A second copy, `billed_`, changes only on full success, so the meter run keeps the last good
 * values through a failure. Speed of sound is computed on its own, straight from the given
 * conditions.
 */
#include "gasprops/gasfactors/GasFactors.h"

#include "framework/AppTypes.h"
#include "gasprops/GasState.h"
#include "gasprops/gasfactors/GasQuality.h"
#include "gasprops/gasfactors/OwnerUnits.h"
#include "gasprops/gasfactors/WetDryComposition.h"

#include <algorithm>

namespace qd {
namespace {

using namespace gasunits;

// Shown in place of the ideal heating value when the settings suppress it.
constexpr float suppressedHeatingValue = -9999;
constexpr double feetPerMetre = 3.28084;

// Both the unit conversion and the finiteness check walk this list, so a heating value added here
// gets both.
constexpr float GasFactorResults::*heatingValues[]{
    &GasFactorResults::idealHeatingValue, &GasFactorResults::selectedHeatingValue, &GasFactorResults::realHeatingValue,
    &GasFactorResults::wobbeIndex,        &GasFactorResults::selectedWobbeIndex,
};

// The reference pressure is in the table's unit and the rest in the meter run's, so the owner's
// table rows must already hold the table's codes. Base conditions appear twice because the
// gas-state check takes kelvin and MPa.
GasQualityConditions conditionsOf(GasFactorsOwner& owner, const GasFactorSettings& settings)
{
    return {
        .basePsia = convert(owner, settings.basePressure, Pressure, psia),
        .baseDegF = convert(owner, settings.baseTemperature, Temperature, degF),
        .baseMPa = convert(owner, settings.basePressure, Pressure, MPa),
        .baseKelvin = convert(owner, settings.baseTemperature, Temperature, kelvin),
        .referencePsia = convert(owner, settings.referencePressure, TablePressure, psia),
        .saturationPsia = convert(owner, settings.saturationPressure, Pressure, psia),
        .saturationDegF = convert(owner, settings.saturationTemperature, Temperature, degF),
    };
}

void convertToOwnerUnits(GasFactorsOwner& owner, HeatingValueBasis basis, GasFactorResults& results)
{
    // Only the mass basis uses the mass rows; molar and alternate-volume values convert as volume
    // values.
    const bool byMass = basis == HeatingValueBasis::Mass;
    for (const auto value : heatingValues)
        results.*value = convert(owner, results.*value, byMass ? TableHeatingValueMass : TableHeatingValueVolume,
                                 byMass ? HeatingValueMass : HeatingValueVolume);
    for (float& yield : results.slotLiquidYield)
        yield = convert(owner, yield, TableLiquidYield, LiquidYield);
    results.liquidYield = convert(owner, results.liquidYield, TableLiquidYield, LiquidYield);
    results.baseDensity = convert(owner, results.baseDensity, kgPerM3, Density);
}

bool isFinite(const GasFactorResults& results)
{
    return std::isfinite(results.realRelativeDensity) && std::isfinite(results.baseDensity) &&
           std::ranges::all_of(heatingValues, [&](auto value) { return std::isfinite(results.*value); });
}

} // namespace

int CGasFactors::Calculate(std::span<const float> percent, float pressure, float temperature, float basePressure,
                           float baseTemperature, float airCompressibility)
{
    settings_.basePressure = basePressure;
    settings_.baseTemperature = baseTemperature;
    settings_.airCompressibility = airCompressibility;
    // Zero for both means that no flowing conditions were given. One figure other than zero is
    // enough for both to be taken as they are.
    const bool flowing = pressure != 0 || temperature != 0;
    results_.pressureUsed = flowing ? pressure : basePressure;
    results_.temperatureUsed = flowing ? temperature : baseTemperature;

    PerSlot<double>& composition = results_.composition;
    composition = {};
    // The position in `percent` is the component code. A component without a slot is dropped, and
    // one listed twice goes to its first slot only.
    for (size_t code = 0; code < percent.size(); ++code)
        if (const auto slot = slotOf(settings_.codes, code))
            composition[*slot] = percent[code];
    // Judged before the clamping below, which would hide negative amounts. The clamp also turns
    // NaN into 0, as `fmax` returns the other operand.
    const bool analysed = isGasMixture<double>(composition);
    for (double& amount : composition)
        amount = analysed ? std::fmax(amount, 0) : 0;
    // Scales what found a slot: if 96 and 2 remain of 100, the 96 becomes 96 / 98 = 0.9796.
    normalize(composition);

    const bool hasTable =
        std::ranges::any_of(settings_.codes, [](u8 code) { return code != GasComponentCode::Unused; });
    status_ = hasTable ? ComputeProperties() : GasFactorStatus::NoTable;
    // Takes precedence over whatever the computation reported for an all-zero composition.
    if (hasTable && !analysed)
        status_ = GasFactorStatus::BadAnalysis;
    if (status_ == GasFactorStatus::Ok && results_.realRelativeDensity > 0)
        billed_ = results_;
    recalculate_ = false;
    return status_;
}

int CGasFactors::ComputeProperties()
{
    const GasQualityConditions conditions = conditionsOf(owner_, settings_);
    // The copy carries the composition in and keeps the earlier figures intact if the saturation
    // or finiteness check fails.
    GasFactorResults computed = results_;
    const int status = computeGasQuality(settings_, water_, conditions, computed);
    if (status == GasFactorStatus::BadSaturation)
        return status;
    convertToOwnerUnits(owner_, settings_.basis, computed);
    if (!isFinite(computed))
        return GasFactorStatus::BadConditions;

    results_ = computed;
    results_.speedOfSound = 0;
    // Comes after the finiteness check and the conversion, so the marker is shown unconverted.
    if (settings_.suppressIdealHeatingValue)
        results_.idealHeatingValue = suppressedHeatingValue;

    // By now the results are published. A failure here leaves them visible to a host, but the
    // status keeps them out of `billed_`.
    const bool plausibleAir = settings_.airCompressibility > 0 && settings_.airCompressibility < 2;
    if (!isGasState(conditions.baseKelvin, conditions.baseMPa) || !plausibleAir || results_.realRelativeDensity <= 0)
        return GasFactorStatus::BadConditions;
    return settings_.suppressIdealHeatingValue ? GasFactorStatus::Ok : status;
}

std::optional<float> CGasFactors::HeatingValueForMeterRun() const
{
    // Also establishes that `billed_` is set and the source is one of the three real choices, so
    // the code below may dereference it, and the last return stands for the ideal value.
    if (!RelativeDensityForMeterRun())
        return std::nullopt;
    if (settings_.heatingValueSource == HeatingValueSource::Real)
        return billed_->realHeatingValue;
    if (settings_.heatingValueSource == HeatingValueSource::Selected)
        return billed_->selectedHeatingValue;
    return settings_.suppressIdealHeatingValue ? std::nullopt : std::optional(billed_->idealHeatingValue);
}

std::optional<float> CGasFactors::RelativeDensityForMeterRun() const
{
    const HeatingValueSource source = settings_.heatingValueSource;
    // The source is written as a raw byte by a register, so a value such as 9 is possible and
    // counts as none.
    const bool chosen = source >= HeatingValueSource::Real && source <= HeatingValueSource::Ideal;
    return chosen && billed_ ? std::optional(billed_->realRelativeDensity) : std::nullopt;
}

double CGasFactors::SpeedOfSound(float baseTemperature, float basePressure, float temperature, float pressure,
                                 CompositionView percent)
{
    const double metresPerSecond = sound_.SpeedOfSound(
        convert(owner_, baseTemperature, Temperature, kelvin), convert(owner_, basePressure, Pressure, pascal),
        convert(owner_, temperature, Temperature, kelvin), convert(owner_, pressure, Pressure, pascal), percent);
    // Zero stands for no valid speed, so NaN or infinity never reaches the caller.
    if (sound_.status != Aga10Status::Normal || !std::isfinite(metresPerSecond))
        return 0;

    const bool selectable = hasSelectableUnits(AppType{owner_.OwnerIdentity().appType});
    const auto velocity = owner_.OwnerUnit(Velocity);
    // Metres are used only if the owner has selectable units and its velocity code is 0 or absent.
    // Otherwise 400 m/s is returned as 1312.336 ft/s.
    const bool inFeet = !selectable || (velocity && velocity->code != 0);
    return inFeet ? metresPerSecond * feetPerMetre : metresPerSecond;
}

} // namespace qd
