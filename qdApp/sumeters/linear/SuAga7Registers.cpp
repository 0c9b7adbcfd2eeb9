/*
 * Lays out the linear gas run's settings, last results and masses as numbered registers. A row
 * pairs an index and a label with a place, which is a path to a member and not an address, or with
 * a function that takes the run, so the map can be built once and used for any run. Registers()
 * takes the base run's map and adds the common rows, the K factor arrays and the run's own arrays
 * in turn.
 */
#include "framework/Registers.h"
#include "sumeters/KFactorRegisters.h"
#include "sumeters/SuRegisterRows.h"
#include "sumeters/linear/SuAga7App.h"

namespace qd {

struct SuAga7RegisterTables : SuRegisterRows<Caga7App> {
    using Settings = SuAga7Settings;
    using State = SuAga7CalcState;

    static Place<Settings> settings() { return place(&CsuAga7App::su_); }
    static Place<State> state() { return place(&CsuAga7App::state_); }

    static float pulseInput(CsuAga7App& run) { return readOnce(run.showingPulses_, run.settings_.pulseSource); }

    // The calculation keeps the square, so the root is taken on reading: 1.0404 shows as 1.02.
    static float fpv(CsuAga7App& run) { return rootOfSquare(run.calc_.fpvSquared); }

    // clang-format off
    static RegisterArray heatingValueBasis()
    {
        // The setting and the value in use are separate registers: the second shows the copy made
        // by StoreCalcResults, and so differs from a changed setting until the next calculation
        // has stored its results.
        const auto [array, index] = CsuAga7App::heatingValueBasis;
        return registerArray<u8>(array, "Heating-value basis", {
            recalculating(reg(index, "Mass Based Heating Value", settings()[&Settings::heatingValueByMass]), TubeEvent::HeatingValueBasis),
            shown(1, "Mass Based Heating Value in use", state()[&State::heatingValueByMass]),
        });
    }

    static RegisterArray values()
    {
        // The array also holds the error limits. Its number and their first index come from the
        // constant that SectionFields uses for the substitution settings, so the rows here must
        // keep clear of the limits' indexes and of the month masses from 20 on.
        const auto [array, firstLimit] = CsuAga7App::firstErrorLimit;
        const auto amounts = state()[&State::amounts];
        const auto base = data()[&TubeData::calc];
        const std::vector<RegisterRow> own{
            shown(0, "Mass of the last period", amounts[&SuAga7Amounts<double>::mass], "units row 11"),
            shown(1, "Energy of the last period", amounts[&SuAga7Amounts<double>::energy], "units row 26"),
            shown(2, "Base compressibility", state()[&State::baseZ]),
            shown(3, "Flowing compressibility", state()[&State::flowingZ]),
            shown(4, "Base density", state()[&State::baseDensity], "units row 8"),
            shown(5, "Flowing density", state()[&State::flowingDensity], "units row 8"),
            massRate(6),
            shown(7, "Today's mass", totals()[&SuTotals::todayMass], "units row 13"),
            shown(8, "Yesterday's mass", totals()[&SuTotals::yesterdayMass], "units row 13"),
            shown(9, "Accumulated mass", totals()[&SuTotals::accumulatedMass], "units row 13"),
            reg(10, "The pulse input's value now").reads(pulseInput).unit("Hz"),
            reg(11, "Supercompressibility Fpv").reads(fpv),
            shown(16, "Volume of the last daily record", base[&TubeCalcState::lastRecordVolume], "units row 17"),
            shown(17, "Uncorrected volume of the last daily record", base[&TubeCalcState::lastRecordUncorrectedVolume], "units row 22"),
            shown(18, "Energy of the last daily record", totals()[&SuTotals::lastDayEnergy], "units row 27"),
            shown(19, "Mass of the last daily record", totals()[&SuTotals::lastDayMass], "units row 12"),
        };
        return registerArray<float>(array, "Masses, densities and error limits", joined({
            own,
            errorLimits(firstLimit, settings()[&Settings::pressureErrorLimits], settings()[&Settings::temperatureErrorLimits]),
            monthMasses(20, "units row 13"),
        }));
    }
    // clang-format on

    static RegisterMap map(const RegisterMap& base)
    {
        constexpr u32 savedBytes = 1;
        const auto single = place(&CsuAga7App::settings_)[&Aga7MeterSettings::kFactor];
        // Built first because the final map is layered over it. The single K factor goes in beside
        // the table, as SelectKFactor works with both.
        const RegisterMap withTable(commonMap(base, savedBytes),
                                    kFactorArrays(settings()[&Settings::kFactors], single));
        return RegisterMap(withTable, {registerArray<RegText>(34, "Reserved", {}), heatingValueBasis(), values(),
                                       linearUnitLabels(37), registerArray<float>(214, "Reserved", {}),
                                       registerArray<float>(234, "Reserved", {})});
    }
};

const RegisterMap& CsuAga7App::Registers() const
{
    static const RegisterMap map = SuAga7RegisterTables::map(Caga7App::Registers());
    return map;
}

} // namespace qd
