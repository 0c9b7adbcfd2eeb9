/*
 * Ties the configuration records of hosts to the settings of a run. One table names, for each
 * common field, where it lies in the record that is read, where it lies in the download, its
 * register and its place in the run. ApplyConfigRecord uses the same table to carry a download
 * into the settings, so a field is described once for both directions.
 */
#include "measurement/TubeConfigRecords.h"

#include "measurement/ConfigRecords.h"
#include "measurement/TubeApp.h"

namespace qd {

// Returns the table of common fields. Places in the run are given relative to CtubeApp, so the
// table itself holds no data of a particular run. What differs between meter classes comes in
// through `sources`: the places of the differential-pressure limits and cutoff, and the factor
// between the run's rates and those of the records.
ConfigFields<CtubeApp> CtubeApp::CommonConfigFields(const CommonRecordSources& sources)
{
    using R = TubeConfigRecord;
    using D = TubeConfigDownload;
    using T = TubeCalcTerms;
    using App = CtubeApp;
    // The calculation terms have the same layout in both records but start at different offsets.
    // This pair of starts lets in() name a term once for both.
    const SectionAt terms{offsetof(R, terms), offsetof(D, terms)};
    using namespace TubeRegister;
    using namespace DpRegister;
    // The places below are built step by step from here: config_ within the run, then a block
    // within it, then the member.
    const auto config = place(&CtubeApp::config_);
    const auto calc = config[&TubeConfig::calc];
    const auto analysis = config[&TubeConfig::analysis];
    const auto temperature = config[&TubeConfig::temperature];
    const auto pressure = config[&TubeConfig::pressure];

    // Most entries give the offset in the read record first and in the download second. Where the
    // member names differ, both offsets are written out. The analysis is the case to watch: the
    // download has the heating value at analysis[0], the relative density at analysis[1] and the
    // components from analysis[2] on, while the run's own analysis has the components from index
    // 0. So analysis[2] of the download belongs to analysis[0] of the run. AttachedToStream is
    // shown only and has no place in the download. Each contact is split between a record and an
    // extension that lies elsewhere.
    return {
        flags<App>(meterOptions, calc[&TubeCalcSettings::meterOptions],
                   {bit(in(terms, &T::monelPlate), MeterOption::MonelPlate),
                    bit(both(&R::rtdInstalled, &D::rtdInstalled), MeterOption::RtdInstalled),
                    bit(both(&R::useLiveTemperature, &D::useLiveTemperature), MeterOption::UseLiveTemperature),
                    bit(both(&R::fixedAnalysisOnError, &D::fixedAnalysisOnError), MeterOption::FixedAnalysisOnError),
                    bit(shownOnly(&R::attachedToStream), MeterOption::AttachedToStream)}),
        field<App>(in(terms, &T::logPeriod), logPeriod, config[&TubeConfig::logPeriod]),
        field<App>(in(terms, &T::calcPeriod), calcPeriod, config[&TubeConfig::calcPeriod]),
        flag<App>(in(terms, &T::squareRootAverages), squareRootAverages, config[&TubeConfig::options],
                  TubeOption::SquareRootAverages),
        field<App>(selected(&R::method, &D::method), calcMethod, calc[&TubeCalcSettings::method], methodForHosts),
        field<App>(selected(&R::unitSystem, &D::unitSystem), unitSystem, calc[&TubeCalcSettings::unitSystem]),
        field<App>(selected(&R::unitVariant, &D::unitVariant), unitVariant, calc[&TubeCalcSettings::unitVariant]),
        field<App>(in(terms, &T::contractHour), contractHour, config[&TubeConfig::contractHour]),
        field<App>(selected(&R::fpvMethod, &D::fpvMethod), fpvMethod, calc[&TubeCalcSettings::fpvMethod]),
        field<App>(in(terms, &T::orificeDiameter), orificeDiameter, calc[&TubeCalcSettings::orificeDiameter]),
        field<App>(in(terms, &T::pipeDiameter), pipeDiameter, calc[&TubeCalcSettings::pipeDiameter]),
        field<App>(in(terms, &T::baseTemperature), baseTemperature, calc[&TubeCalcSettings::baseTemperature]),
        field<App>(in(terms, &T::basePressure), basePressure, calc[&TubeCalcSettings::basePressure]),
        field<App>(in(terms, &T::specificHeatRatio), specificHeatRatio, analysis[AnalysisItem::SpecificHeatRatio]),
        field<App>(in(terms, &T::ft), ft, analysis[AnalysisItem::Ft]),
        field<App>(in(terms, &T::fp), fp, analysis[AnalysisItem::Fp]),
        field<App>(in(terms, &T::barometricPressure), barometricPressure, calc[&TubeCalcSettings::barometricPressure]),
        field<App>({offsetof(R, heatingValue), offsetof(D, analysis[0])}, heatingValue,
                   analysis[AnalysisItem::HeatingValue]),
        field<App>({offsetof(R, relativeDensity), offsetof(D, analysis[1])}, relativeDensity,
                   analysis[AnalysisItem::RelativeDensity]),
        floatRun<App>({offsetof(R, composition), offsetof(D, analysis[2])}, gasComponentCount, composition,
                      analysis[0]),
        field<App>(in(terms, &T::viscosity), viscosity, analysis[AnalysisItem::Viscosity]),
        field<App>(in(terms, &T::faux), faux, calc[&TubeCalcSettings::faux]),
        field<App>(both(&R::fixedTemperature, &D::fixedTemperature), fixedTemperature,
                   temperature[&AnalogInputSettings::fixed]),
        field<App>(both(&R::temperatureLowLimit, &D::temperatureLowLimit), temperatureLowLimit,
                   temperature[&AnalogInputSettings::lowLimit]),
        field<App>(both(&R::temperatureHighLimit, &D::temperatureHighLimit), temperatureHighLimit,
                   temperature[&AnalogInputSettings::highLimit]),
        field<App>({offsetof(R, pressure.lowLimit), offsetof(D, pressureLowLimit)}, pressureLowLimit,
                   pressure[&AnalogInputSettings::lowLimit]),
        field<App>({offsetof(R, pressure.highLimit), offsetof(D, pressureHighLimit)}, pressureHighLimit,
                   pressure[&AnalogInputSettings::highLimit]),
        field<App>({offsetof(R, dp.lowLimit), offsetof(D, dpLowLimit)}, dpLowLimit, sources.dpLowLimit),
        field<App>({offsetof(R, dp.highLimit), offsetof(D, dpHighLimit)}, dpHighLimit, sources.dpHighLimit),
        field<App>(in(terms, &T::dpZeroCutoff), dpZeroCutoff, sources.dpZeroCutoff),
        scaledField<App>(both(&R::rateLowLimit, &D::rateLowLimit), config[&TubeConfig::rateLowLimit],
                         sources.rateFactor),
        scaledField<App>(both(&R::rateHighLimit, &D::rateHighLimit), config[&TubeConfig::rateHighLimit],
                         sources.rateFactor),
        contactField<App>(both(&R::contact1, &D::contact1), both(&R::contact1Extension, &D::contact1Extension),
                          config[&TubeConfig::contacts][0]),
        contactField<App>(both(&R::contact2, &D::contact2), both(&R::contact2Extension, &D::contact2Extension),
                          config[&TubeConfig::contacts][1]),
    };
}

// Takes over the common fields of a download. `rateScale` is the number of the run's rate units in
// one unit of the download, and must not be zero because its reciprocal is taken.
void CtubeApp::ApplyConfigRecord(const TubeConfigDownload& record, float rateScale)
{
    // The run shows nothing for this download, so that only the way back of its rates matters.
    CommonConfigFields({.rateFactor = [rateScale](const CtubeApp&) {
        // The table wants the factor from the run's unit to that of the record, which is the
        // inverse of rateScale. With a rateScale of 1000 the factor is 0.001, and a limit of 5 in
        // the download becomes 5 / 0.001 = 5000 in the run.
        return 1 / rateScale;
    }}).apply(*this, bytesOf(record));
}

} // namespace qd
