/*
 * Builds the register map of the differential-pressure runs: the common arrays taken from the base
 * map, followed by arrays 31 to 34. Rows are described by places, which are paths of member
 * pointers, so one map serves every run that uses it. `values` gathers array 32 from its own list
 * and from two helpers that fill the gaps in its numbering. `Registers` assembles the map on its
 * first call and hands out the same one afterwards.
 */
#include "sumeters/SuRegisterRows.h"
#include "sumeters/differential/SuDpMeterRun.h"

namespace qd {

// `SuDpMeterRun` names this struct a friend, which lets it take pointers to the protected blocks
// `su_` and `results_`.
struct SuDpRegisterTables : SuRegisterRows<Caga3App> {
    static constexpr TubeEvent tapTypeEvent{190};

    static Place<SuDpSettings> settings() { return place(&SuDpMeterRun::su_); }
    static Place<SuDpResults> results() { return place(&SuDpMeterRun::results_); }

    // Register 0 is the basis that was set, in `su_`; register 2 shows the one held in `results_`,
    // so the two can differ. `DpSectionRegisters` and `TapSectionFields` refer to registers 31.0
    // and 31.1 by number, so a renumbering here has to be made there too.
    static RegisterArray options()
    {
        // clang-format off
        return registerArray<u8>(31, "Selections", {
            recalculating(reg(0, "Mass Based Heating Value", settings()[&SuDpSettings::heatingValueByMass]), TubeEvent::HeatingValueBasis),
            recalculating(reg(1, "DP Flange Tap: 1 flange, 2 corner, 3 D and D/2", settings()[&SuDpSettings::taps]), tapTypeEvent),
            reg(2, "Mass Based Heating Value in use", results()[&SuDpResults::heatingValueByMass]).readOnly(),
        });
        // clang-format on
    }

    // Numbers 3, 4 and 12 to 15 are left out of the list because the helpers below supply them.
    // They are appended after row 23, so the vector is not in numeric order; each row carries its
    // own number.
    static RegisterArray values()
    {
        using Settings = SuDpSettings;
        const auto state = data()[&TubeData::calc];
        const auto dpLimits = settings()[&Settings::dpErrorLimits];
        // clang-format off
        std::vector<RegisterRow> rows{
            massRate(0),
            reg(5, "Today's mass", totals()[&SuTotals::todayMass]).readOnly().unit("units row 13"),
            reg(6, "Yesterday's mass", totals()[&SuTotals::yesterdayMass]).readOnly().unit("units row 13"),
            reg(7, "Accumulated mass of the closed log periods", totals()[&SuTotals::closedMass]).readOnly().unit("units row 13"),
            reg(8, "Accumulated mass", totals()[&SuTotals::accumulatedMass]).readOnly().unit("units row 13"),
            reg(9, "Accumulated energy", state[&TubeCalcState::accumulatedEnergy]).readOnly().unit("units row 28"),
            reg(10, "Fixed Reynolds number of method 10; 0 iterates", settings()[&Settings::fixedReynoldsNumber]),
            reg(11, "Flow rate", data()[&TubeData::flow][&FlowOfSecond::rate]).readOnly().unit("units row 19"),
            recalculating(reg(16, "Dp High Error Limit", dpLimits[&ErrorLimits::high]), TubeEvent::DpHighErrorLimit).unit("units row 3"),
            recalculating(reg(17, "Dp Low Error Limit", dpLimits[&ErrorLimits::low]), TubeEvent::DpLowErrorLimit).unit("units row 3"),
            reg(18, "Reynolds number of the last period", results()[&SuDpResults::reynoldsNumber]).readOnly(),
            reg(19, "Flowing density of the last period", results()[&SuDpResults::flowingDensity]).readOnly().unit("units row 8"),
            reg(20, "Mass of the last period", results()[&SuDpResults::periodMass]).readOnly().unit("units row 11"),
            reg(21, "Volume of the last daily record", state[&TubeCalcState::lastRecordVolume]).readOnly().unit("units row 17"),
            reg(22, "Energy of the last daily record", totals()[&SuTotals::lastDayEnergy]).readOnly().unit("units row 27"),
            reg(23, "Mass of the last daily record", totals()[&SuTotals::lastDayMass]).readOnly().unit("units row 12"),
        };
        // clang-format on
        std::ranges::move(SuDpMeterRun::ReferenceTemperatureRows("units row 36", "units row 37"),
                          std::back_inserter(rows));
        // Two limits for pressure and two for temperature take 12 to 15, just below the dp limits
        // at 16 and 17. `DpSectionRegisters` counts on these places for downloads: its
        // `firstErrorLimit` is 32.12.
        std::ranges::move(
            errorLimits(12, settings()[&Settings::pressureErrorLimits], settings()[&Settings::temperatureErrorLimits]),
            std::back_inserter(rows));
        return registerArray<float>(32, "Further settings and masses", std::move(rows));
    }

    static RegisterMap map(const RegisterMap& base)
    {
        // Array 33 is a renumbered copy of this array of the base map, so `base` must contain it.
        // The copy leaves the base map itself unchanged.
        constexpr u32 unitNamesOfBase = 8;
        RegisterArray unitNames = RegisterArray(*base.find(unitNamesOfBase)).renumbered(33);
        return RegisterMap(commonMap(base, 0),
                           {options(), values(), std::move(unitNames), registerArray<u32>(34, "Not used", {})});
    }
};

// The unit names are parameters because the rows they refer to depend on the class, as in
// `ReferenceTemperatureRow`. Array 32 above passes rows 36 and 37.
std::vector<RegisterRow> SuDpMeterRun::ReferenceTemperatureRows(std::string orificeUnit, std::string pipeUnit)
{
    using Tables = SuDpRegisterTables;
    using Settings = SuDpSettings;
    return {Tables::notNegative(
                reg(3, "Orifice reference temperature", Tables::settings()[&Settings::orificeReferenceTemperature]))
                .unit(std::move(orificeUnit))
                .logs(TubeEvent::OrificeReferenceTemperature),
            Tables::notNegative(
                reg(4, "Pipe reference temperature", Tables::settings()[&Settings::pipeReferenceTemperature]))
                .unit(std::move(pipeUnit))
                .logs(TubeEvent::PipeReferenceTemperature)};
}

const RegisterMap& SuDpMeterRun::Registers() const
{
    // The base class is named explicitly to bypass virtual dispatch: a plain `Registers()` would
    // come back here while `map` is still being initialized. Being static, the map outlives every
    // run, and the returned reference stays valid.
    static const RegisterMap map = SuDpRegisterTables::map(Caga3App::Registers());
    return map;
}

} // namespace qd
