/*
 * Ties the configuration that linear meters share to the records that hosts read and download.
 * HeadFields builds one table whose rows join a field's place in the shown record, its place in
 * the download and the member or register behind it, so both directions work from the same row.
 * The helpers before it convert values whose form in the record differs: the packed unit options
 * and the trips of a contact.
 */
#include "measurement/ConfigRecords.h"
#include "measurement/VolumeUnitLabels.h"
#include "measurement/linear/Aga7App.h"

namespace qd {
namespace {

/// The three fields of register 0.42, one byte each in the records.
Aga7RecordUnits recordUnits(const TubeConfig& config)
{
    using namespace VolumeUnitField;
    // The order follows the members of Aga7RecordUnits, with the actual multiplier as the
    // uncorrected one. unitOptionsFrom relies on the same pairing to put the fields back.
    return {volumeUnitField(config, timeBase), volumeUnitField(config, correctedMultiplier),
            volumeUnitField(config, actualMultiplier)};
}

u8 unitOptionsFrom(Aga7RecordUnits units)
{
    using namespace VolumeUnitField;
    // countr_zero turns a field's mask into the shift of its lowest bit: a mask of binary 11100
    // would give 2, so a value of 3 would add 12. The time base is added unshifted and so has to
    // start at bit 0. Each value must fit its field, or the sum would carry into the next one.
    // Bits outside the three fields come out as 0.
    return static_cast<u8>(units.timeBase + (units.corrected << std::countr_zero(correctedMultiplier)) +
                           (units.uncorrected << std::countr_zero(actualMultiplier)));
}

} // namespace

// Swaps trips 1 with 3 and 2 with 4 and leaves trip 0 in place, so a, b, c, d, e becomes a, d, e,
// b, c. A second exchange restores the first order, so the one function can serve both directions.
// HeadFields uses it for contact 1 and not for contact 2.
ContactRecord withTripsExchanged(ContactRecord record)
{
    std::swap(record.trips[1], record.trips[3]);
    std::swap(record.trips[2], record.trips[4]);
    return record;
}

/// The rate limits are shown in the unit of the records, the volume limits at the records' scale. A download leaves
/// a contact's trips on the meter's own limits as they are.
// NOLINTNEXTLINE(readability-function-size): a table of rows, one a register or field, read as a table
const ConfigFields<Caga7App>& Caga7App::HeadFields()
{
    using H = Aga7ConfigHead;
    using D = Aga7ConfigDownload;
    using S = Aga7RecordSettings;
    using I = Aga7RecordInputs;
    using L = Aga7RecordLimits;
    using G = Aga7RecordGas;
    using App = Caga7App;
    using namespace TubeRegister;
    // A section has its own offset in each of the two records. Holding the pair here lets a row
    // name a field once, as a member of the section.
    const SectionAt settings{offsetof(H, settings), offsetof(D, settings)};
    const SectionAt inputs{offsetof(H, inputs), offsetof(D, inputs)};
    const SectionAt limits{offsetof(H, limits), offsetof(D, limits)};
    const SectionAt gas{offsetof(H, gas), offsetof(D, gas)};
    const auto config = place(&Caga7App::config_);
    const auto calc = config[&TubeConfig::calc];
    // The composition row takes gasComponentCount floats from item 0 onwards, so the record has to
    // list the components in the order of the analysis.
    const auto analysis = config[&TubeConfig::analysis];
    const auto temperature = config[&TubeConfig::temperature];
    // The rows for the pressure limits give both offsets by hand, since the shown record keeps
    // them in a pressure group and the download as two single fields.
    const auto pressure = config[&TubeConfig::pressure];
    const auto meter = place(&Caga7App::settings_);
    // Asked of the run that is passed in, because a subclass may return another factor while the
    // table is shared. At the default 0.024, a limit of 1000 an hour is shown as 24 thousand a
    // day.
    const auto rateFactor = [](const App& app) { return app.RecordRateFactor(); };
    const auto volumeScale = [](const App& app) { return app.GetRecordVolumeScale(); };
    const Flags<ContactOption> meterTrips{ContactOption::TripOnMeterLow, ContactOption::TripOnMeterHigh};

    // The static is filled on the first call and later calls use it as it is, so no row may hold a
    // value taken from one run. The unit options and the flow period are written through their
    // registers with WriteOwn: three record bytes make up the first, and the second takes a float
    // where the record has whole seconds. Rows marked shownOnly, such as the temperature bias,
    // have a place in the shown record alone.
    static const ConfigFields<Caga7App> fields{
        computed<Aga7RecordUnits, App>(
            both(&H::units, &D::units), [](const App& app) { return recordUnits(app.config_); },
            [](App& app, Aga7RecordUnits units) { app.WriteOwn(unitOptions, unitOptionsFrom(units)); }),
        flags<App>(staticFactors, calc[&TubeCalcSettings::staticFactors],
                   {bit(in(settings, &S::useFpc), StaticFactor::LinearUseFpc),
                    bit(in(settings, &S::useFtc), StaticFactor::LinearUseFtc),
                    bit(in(settings, &S::useFs), StaticFactor::LinearUseFs),
                    bit(in(settings, &S::useFaux), StaticFactor::LinearUseFaux)}),
        flags<App>(meterOptions, calc[&TubeCalcSettings::meterOptions],
                   {bit(in(inputs, &I::rtdInstalled), MeterOption::RtdInstalled),
                    bit(in(inputs, &I::useLiveTemperature), MeterOption::UseLiveTemperature),
                    bit(both(&H::fixedAnalysisOnError, &D::fixedAnalysisOnError), MeterOption::FixedAnalysisOnError),
                    bit(in(inputs, &I::useLivePressure), MeterOption::LinearUseLivePressure),
                    bit(shownOnly(&H::attachedToStream), MeterOption::AttachedToStream)}),
        field<App>(in(settings, &S::logPeriod), logPeriod, config[&TubeConfig::logPeriod]),
        field<App>(in(settings, &S::calcPeriod), calcPeriod, config[&TubeConfig::calcPeriod]),
        field<App>(selected(&H::method, &D::method), calcMethod, calc[&TubeCalcSettings::method]),
        field<App>(selected(&H::unitSystem, &D::unitSystem), unitSystem, calc[&TubeCalcSettings::unitSystem]),
        field<App>(selected(&H::unitVariant, &D::unitVariant), unitVariant, calc[&TubeCalcSettings::unitVariant]),
        field<App>(in(settings, &S::contractHour), contractHour, config[&TubeConfig::contractHour]),
        field<App>(selected(&H::fpvMethod, &D::fpvMethod), fpvMethod, calc[&TubeCalcSettings::fpvMethod]),
        field<App>(in(settings, &S::baseTemperature), LinearRegister::baseTemperature,
                   calc[&TubeCalcSettings::baseTemperature]),
        field<App>(in(settings, &S::basePressure), LinearRegister::basePressure, calc[&TubeCalcSettings::basePressure]),
        shown<App>(in(settings, &S::specificHeatRatio), analysis[AnalysisItem::SpecificHeatRatio]),
        shown<App>(in(settings, &S::viscosity), analysis[AnalysisItem::Viscosity]),
        field<App>(in(settings, &S::ft), ft, analysis[AnalysisItem::Ft]),
        field<App>(in(settings, &S::fp), fp, analysis[AnalysisItem::Fp]),
        field<App>(in(settings, &S::barometricPressure), barometricPressure,
                   calc[&TubeCalcSettings::barometricPressure]),
        field<App>(in(gas, &G::heatingValue), heatingValue, analysis[AnalysisItem::HeatingValue]),
        field<App>(in(gas, &G::relativeDensity), relativeDensity, analysis[AnalysisItem::RelativeDensity]),
        floatRun<App>(in(gas, &G::composition), gasComponentCount, composition, analysis[0]),
        field<App>(in(settings, &S::faux), LinearRegister::faux, calc[&TubeCalcSettings::faux]),
        field<App>(in(inputs, &I::fixedTemperature), fixedTemperature, temperature[&AnalogInputSettings::fixed]),
        computed<float, App>(shownOnly(in(inputs, &I::temperatureBias)),
                             [](const App& app) { return temperatureBiasOf(app.config_.temperature.source); }),
        field<App>(in(inputs, &I::temperatureLowLimit), temperatureLowLimit,
                   temperature[&AnalogInputSettings::lowLimit]),
        field<App>(in(inputs, &I::temperatureHighLimit), temperatureHighLimit,
                   temperature[&AnalogInputSettings::highLimit]),
        field<App>({offsetof(H, pressure.lowLimit), offsetof(D, pressureLowLimit)}, pressureLowLimit,
                   pressure[&AnalogInputSettings::lowLimit]),
        field<App>({offsetof(H, pressure.highLimit), offsetof(D, pressureHighLimit)}, pressureHighLimit,
                   pressure[&AnalogInputSettings::highLimit]),
        field<App>(in(inputs, &I::fixedPressure), fixedPressure, pressure[&AnalogInputSettings::fixed]),
        scaledField<App>(in(limits, &L::rateLow), config[&TubeConfig::rateLowLimit], rateFactor),
        scaledField<App>(in(limits, &L::rateHigh), config[&TubeConfig::rateHighLimit], rateFactor),
        scaledField<App>(in(limits, &L::volumeLow), meter[&Aga7MeterSettings::volumeLowLimit], volumeScale),
        scaledField<App>(in(limits, &L::volumeHigh), meter[&Aga7MeterSettings::volumeHighLimit], volumeScale),
        // Whole seconds in the records, a float in the register.
        computed<u16, App>(
            in(settings, &S::flowPeriod), [](const App& app) { return app.settings_.flowPeriod; },
            [](App& app, u16 seconds) { app.WriteOwn(LinearRegister::flowPeriod, static_cast<float>(seconds)); }),
        field<App>(in(inputs, &I::kFactor), LinearRegister::kFactor, meter[&Aga7MeterSettings::kFactor]),
        contactField<App>(both(&H::contact1, &D::contact1), both(&H::contact1Extension, &D::contact1Extension),
                          config[&TubeConfig::contacts][0], meterTrips, withTripsExchanged),
        contactField<App>(both(&H::contact2, &D::contact2), both(&H::contact2Extension, &D::contact2Extension),
                          config[&TubeConfig::contacts][1], meterTrips),
    };
    return fields;
}

} // namespace qd
