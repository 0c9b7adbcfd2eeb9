#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {
namespace {

constexpr OwnRegister fixedDpOnError{6, 6};
constexpr OwnRegister fixedDp{7, 55};
constexpr OwnRegister heatingValueByMass{31, 0};
constexpr OwnRegister tapType{31, 1};
constexpr OwnRegister dpHighErrorLimit{32, 16};
constexpr OwnRegister dpLowErrorLimit{32, 17};

} // namespace

SuDpCurrentData SuDpMeterRun::BuildCurrentData() const
{
    const SuTotals& totals = accumulators_.totals;
    const AmountFactors& toTotal = factors_.logToTotal;
    SuDpCurrentData record{.head = BuildCurrentDataRecord(),
                           .factors = CopyLastCalcFactors(),
                           .values = {.periodMass = static_cast<float>(results_.periodMass),
                                      .accumulatedMass = static_cast<float>(totals.accumulatedMass),
                                      .yesterdayMass = static_cast<float>(totals.lastDayMass * toTotal.mass),
                                      .periodEnergy = static_cast<float>(data_.masses.periodEnergy),
                                      .accumulatedEnergy = static_cast<float>(data_.calc.accumulatedEnergy),
                                      .yesterdayEnergy = static_cast<float>(totals.lastDayEnergy * toTotal.energy),
                                      .baseDensity = volumeState_.baseDensity,
                                      .flowingDensity = results_.flowingDensity,
                                      .baseZ = calc_.baseZ,
                                      .flowingZ = calc_.flowingZ,
                                      .barometricPressure = config_.calc.barometricPressure}};
    record.head.yesterdayVolume = static_cast<float>(data_.calc.lastRecordVolume * toTotal.volume);
    return record;
}

MethodSection1992 SuDpMeterRun::FillConfigRecord1992() const
{
    MethodSection1992 section = SuMeterRun::FillConfigRecord1992();
    section.orificeReferenceTemperature = su_.orificeReferenceTemperature;
    section.pipeReferenceTemperature = su_.pipeReferenceTemperature;
    return section;
}

SuDpSection SuDpMeterRun::FillDpSection() const
{
    return {.heatingValueByMass = su_.heatingValueByMass,
            .substitution = FillSubstitutionSection(),
            .fixedDpOnError = config_.options.has(TubeOption::FixedDpOnError),
            .fixedDp = settings_.fixedDp,
            .dpHighErrorLimit = su_.dpErrorLimits.high,
            .dpLowErrorLimit = su_.dpErrorLimits.low};
}

TapSection SuDpMeterRun::FillTapSection() const
{
    // Hosts expect 0.047, although the equation takes 0.47 for the downstream tap.
    if (su_.taps == TapType::DAndHalfD)
        return {su_.taps, {1, 1, 0.047f}};
    if (su_.taps == TapType::Flange)
        return {su_.taps, {1, 1, ConvertFromRow(config_.calc.pipeDiameter, SuRow::length, {UnitCode::mm})}};
    return {su_.taps, {}};
}

void SuDpMeterRun::ApplyDpSection(const SuDpSection& section)
{
    if (section.heatingValueByMass <= 1 && section.heatingValueByMass != su_.heatingValueByMass)
        WriteOwn(heatingValueByMass, section.heatingValueByMass);
    ForwardRegisterWrite(section.substitution);
    WriteOwn(fixedDpOnError, section.fixedDpOnError);
    WriteOwn(fixedDp, section.fixedDp);
    WriteOwn(dpHighErrorLimit, section.dpHighErrorLimit);
    WriteOwn(dpLowErrorLimit, section.dpLowErrorLimit);
}

void SuDpMeterRun::ApplyTapSection(const TapSection& section)
{
    if (section.taps >= TapType::Flange && section.taps <= TapType::DAndHalfD)
        WriteOwn(tapType, section.taps);
}

} // namespace qd
