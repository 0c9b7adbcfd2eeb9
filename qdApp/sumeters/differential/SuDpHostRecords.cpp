/*
 * Fills the current-data record that a host reads, and describes how the sections of configuration
 * records and downloads map to members of the run. A field description pairs a position in the
 * section with a place in the run, and may add a register and a condition on the value. The
 * section functions return lists that larger records can take in, at whatever position the caller
 * gives.
 */
#include "measurement/ConfigRecords.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {
namespace {

} // namespace

// Gathers the record from the last calculation, the totals and the configuration without changing
// the run. Doubles are narrowed to the floats of the record.
SuDpCurrentData SuDpMeterRun::BuildCurrentData() const
{
    const SuTotals& totals = accumulators_.totals;
    // Yesterday's amounts are kept in the unit of the log and need this factor. The accumulated
    // ones are already in the unit of totals and go in as they are.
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
    // Replaces the figure in the finished head, so it has to come after the record is built.
    record.head.yesterdayVolume = static_cast<float>(data_.calc.lastRecordVolume * toTotal.volume);
    return record;
}

const ConfigFields<Caga3App>& SuDpMeterRun::ConfigFields1992() const
{
    const auto su = place(&SuDpMeterRun::su_);
    // Built once and shared by the runs, which works because the places name members and not one
    // run's addresses. The orifice temperature goes before the pipe temperature; both are floats,
    // so a swap would still compile.
    static const ConfigFields<Caga3App> fields =
        Fields1992(su[&SuDpSettings::orificeReferenceTemperature], su[&SuDpSettings::pipeReferenceTemperature]);
    return fields;
}

ConfigFields<SuDpMeterRun> SuDpMeterRun::DpSectionFields(SectionAt at)
{
    // The short form: the heating-value byte is the one inside the section, and no registers are
    // given.
    return DpSectionFields(in(at, &SuDpSection::heatingValueByMass), at, {});
}

// The position of the heating-value byte is separate from that of the section, because a record
// may carry this byte somewhere else.
ConfigFields<SuDpMeterRun> SuDpMeterRun::DpSectionFields(FieldAt heatingValueAt, SectionAt at,
                                                         const DpSectionRegisters& registers)
{
    using S = SuDpSection;
    using Run = SuDpMeterRun;
    const auto su = place(&SuDpMeterRun::su_);
    const auto limits = su[&SuDpSettings::dpErrorLimits];

    // The condition on the heating value lets through a 0 or 1 that differs from the setting: with
    // 1 stored, 0 passes, while 1 and 2 do not. The flag is a single bit among the tube's options.
    // The fixed value comes from the meter settings, but its error limits come from the block su_.
    return {
        field<Run>(heatingValueAt, registers.heatingValueByMass, su[&SuDpSettings::heatingValueByMass])
            .when<u8>([](const Run& run, u8 byMass) { return byMass <= 1 && byMass != run.su_.heatingValueByMass; }),
        section<Run>(SubstitutionFields(sectionIn(at, &S::substitution), registers.firstErrorLimit)),
        flag<Run>(in(at, &S::fixedDpOnError), registers.fixedDpOnError,
                  place(&SuDpMeterRun::config_)[&TubeConfig::options], TubeOption::FixedDpOnError),
        field<Run>(in(at, &S::fixedDp), registers.fixedDp, place(&SuDpMeterRun::settings_)[&Aga3MeterConfig::fixedDp]),
        field<Run>(in(at, &S::dpHighErrorLimit), registers.dpHighErrorLimit, limits[&ErrorLimits::high]),
        field<Run>(in(at, &S::dpLowErrorLimit), registers.dpLowErrorLimit, limits[&ErrorLimits::low]),
    };
}

ConfigFields<SuDpMeterRun> SuDpMeterRun::TapSectionFields(SectionAt at, OwnRegister tapRegister)
{
    using S = TapSection;
    using Run = SuDpMeterRun;

    // The range test compares enumerators, so it depends on the order in which TapType lists them.
    // The three values are computed from the run and have no member behind them.
    return {
        field<Run>(in(at, &S::taps), tapRegister, place(&SuDpMeterRun::su_)[&SuDpSettings::taps])
            .when<TapType>(
                [](const Run&, TapType taps) { return taps >= TapType::Flange && taps <= TapType::DAndHalfD; }),
        computed<std::array<float, 3>, Run>(in(at, &S::values), [](const Run& run) { return run.TapValues(); }),
    };
}

std::array<float, 3> SuDpMeterRun::TapValues() const
{
    // Hosts expect 0.047, although the equation takes 0.47 for the downstream tap.
    if (su_.taps == TapType::DAndHalfD)
        return {1, 1, 0.047f};
    // The third value is the pipe diameter in millimetres, whatever unit it is configured in: a
    // pipe of 10 inches gives 254.
    if (su_.taps == TapType::Flange)
        return {1, 1, ConvertFromRow(config_.calc.pipeDiameter, SuRow::length, {UnitCode::mm})};
    // Any other tap type gets three zeros.
    return {};
}

} // namespace qd
