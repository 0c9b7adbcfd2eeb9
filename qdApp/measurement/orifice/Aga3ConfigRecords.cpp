#include "measurement/ConfigRecords.h"
#include "measurement/orifice/Aga3App.h"

namespace qd {
/// The part that every differential-pressure run shares, in the order in which a download applies it.
const ConfigFields<Caga3App>& Caga3App::CommonConfigFields()
{
    using R = TubeConfigRecord;
    using D = TubeConfigDownload;
    using namespace TubeRegister;
    using namespace DpRegister;
    const auto config = place(&Caga3App::config_);
    const auto calc = config[&TubeConfig::calc];
    const auto analysis = config[&TubeConfig::analysis];
    const auto meter = place(&Caga3App::settings_);
    const auto rateFactor = [](const Caga3App& app) { return app.RecordRateFactor(); };

    static const ConfigFields<Caga3App> fields{
        flags<Caga3App>(
            meterOptions, calc[&TubeCalcSettings::meterOptions],
            {bit(both(&R::monelPlate, &D::monelPlate), MeterOption::MonelPlate),
             bit(both(&R::rtdInstalled, &D::rtdInstalled), MeterOption::RtdInstalled),
             bit(both(&R::useLiveTemperature, &D::useLiveTemperature), MeterOption::UseLiveTemperature),
             bit(both(&R::fixedAnalysisOnError, &D::fixedAnalysisOnError), MeterOption::FixedAnalysisOnError),
             bit(shownOnly(&R::attachedToStream), MeterOption::AttachedToStream)}),
        field<Caga3App>(both(&R::logPeriod, &D::logPeriod), logPeriod, config[&TubeConfig::logPeriod]),
        field<Caga3App>(both(&R::calcPeriod, &D::calcPeriod), calcPeriod, config[&TubeConfig::calcPeriod]),
        flag<Caga3App>(both(&R::squareRootAverages, &D::squareRootAverages), squareRootAverages,
                       config[&TubeConfig::options], TubeOption::SquareRootAverages),
        field<Caga3App>(selected(&R::method, &D::method), calcMethod, calc[&TubeCalcSettings::method], methodForHosts),
        field<Caga3App>(selected(&R::unitSystem, &D::unitSystem), unitSystem, calc[&TubeCalcSettings::unitSystem]),
        field<Caga3App>(selected(&R::unitVariant, &D::unitVariant), unitVariant, calc[&TubeCalcSettings::unitVariant]),
        field<Caga3App>(both(&R::contractHour, &D::contractHour), contractHour, config[&TubeConfig::contractHour]),
        field<Caga3App>(selected(&R::fpvMethod, &D::fpvMethod), fpvMethod, calc[&TubeCalcSettings::fpvMethod]),
        field<Caga3App>(both(&R::orificeDiameter, &D::orificeDiameter), orificeDiameter,
                        calc[&TubeCalcSettings::orificeDiameter]),
        field<Caga3App>(both(&R::pipeDiameter, &D::pipeDiameter), pipeDiameter, calc[&TubeCalcSettings::pipeDiameter]),
        field<Caga3App>(both(&R::baseTemperature, &D::baseTemperature), baseTemperature,
                        calc[&TubeCalcSettings::baseTemperature]),
        field<Caga3App>(both(&R::basePressure, &D::basePressure), basePressure, calc[&TubeCalcSettings::basePressure]),
        field<Caga3App>(both(&R::specificHeatRatio, &D::specificHeatRatio), specificHeatRatio,
                        analysis[AnalysisItem::SpecificHeatRatio]),
        field<Caga3App>(both(&R::ft, &D::ft), ft, analysis[AnalysisItem::Ft]),
        field<Caga3App>(both(&R::fp, &D::fp), fp, analysis[AnalysisItem::Fp]),
        field<Caga3App>(both(&R::barometricPressure, &D::barometricPressure), barometricPressure,
                        calc[&TubeCalcSettings::barometricPressure]),
        field<Caga3App>({offsetof(R, heatingValue), offsetof(D, analysis[0])}, heatingValue,
                        analysis[AnalysisItem::HeatingValue]),
        field<Caga3App>({offsetof(R, relativeDensity), offsetof(D, analysis[1])}, relativeDensity,
                        analysis[AnalysisItem::RelativeDensity]),
        floatRun<Caga3App>({offsetof(R, composition), offsetof(D, analysis[2])}, gasComponentCount, composition,
                           analysis[0]),
        field<Caga3App>(both(&R::viscosity, &D::viscosity), viscosity, analysis[AnalysisItem::Viscosity]),
        field<Caga3App>(both(&R::faux, &D::faux), faux, calc[&TubeCalcSettings::faux]),
        field<Caga3App>(both(&R::fixedTemperature, &D::fixedTemperature), fixedTemperature,
                        config[&TubeConfig::temperature][&AnalogInputSettings::fixed]),
        field<Caga3App>(both(&R::temperatureLowLimit, &D::temperatureLowLimit), temperatureLowLimit,
                        config[&TubeConfig::temperature][&AnalogInputSettings::lowLimit]),
        field<Caga3App>(both(&R::temperatureHighLimit, &D::temperatureHighLimit), temperatureHighLimit,
                        config[&TubeConfig::temperature][&AnalogInputSettings::highLimit]),
        field<Caga3App>({offsetof(R, pressure.lowLimit), offsetof(D, pressureLowLimit)}, pressureLowLimit,
                        config[&TubeConfig::pressure][&AnalogInputSettings::lowLimit]),
        field<Caga3App>({offsetof(R, pressure.highLimit), offsetof(D, pressureHighLimit)}, pressureHighLimit,
                        config[&TubeConfig::pressure][&AnalogInputSettings::highLimit]),
        field<Caga3App>({offsetof(R, dp.lowLimit), offsetof(D, dpLowLimit)}, dpLowLimit,
                        meter[&Aga3MeterConfig::dpLowLimit]),
        field<Caga3App>({offsetof(R, dp.highLimit), offsetof(D, dpHighLimit)}, dpHighLimit,
                        meter[&Aga3MeterConfig::dpHighLimit]),
        field<Caga3App>(both(&R::dpZeroCutoff, &D::dpZeroCutoff), dpZeroCutoff, meter[&Aga3MeterConfig::dpZeroCutoff]),
        scaledField<Caga3App>(both(&R::rateLowLimit, &D::rateLowLimit), config[&TubeConfig::rateLowLimit], rateFactor),
        scaledField<Caga3App>(both(&R::rateHighLimit, &D::rateHighLimit), config[&TubeConfig::rateHighLimit],
                              rateFactor),
        contactField<Caga3App>(both(&R::contact1, &D::contact1), both(&R::contact1Extension, &D::contact1Extension),
                               config[&TubeConfig::contacts][0]),
        contactField<Caga3App>(both(&R::contact2, &D::contact2), both(&R::contact2Extension, &D::contact2Extension),
                               config[&TubeConfig::contacts][1]),
    };
    return fields;
}

} // namespace qd
