/*
 * Builds the cone run's register map: array 6 with bytes of options, array 7 with float settings
 * and values, an empty array 32 and the archive descriptors, laid over the map of the orifice run.
 * A row ties an index to a path of member pointers that starts at the run, or to a function that
 * takes the run, and may add a unit, a change event or an adjustment of the written value. Groups
 * of rows are made by separate builders, joined into one array and put into the map. The map is
 * built once and shared by the cone runs, so no row may depend on the state of one run.
 */
#include "measurement/orifice/Aga3RegisterRows.h"
#include "sumeters/SuRegisterRows.h"
#include "sumeters/cone/SuConeApp.h"

#include <fmt/format.h>

namespace qd {

// Computes the coefficient at each read of register 7.127, so an edit of the table shows at once.
// The table is entered at the fixed Reynolds number of 7.79, not at that of the last period in
// 7.62; while 7.79 is 0, the lookup is given 0.
float CsuConeApp::TableCoefficient() const
{
    return lookupConeCoefficient(cone_.table.used(), su_.fixedReynoldsNumber, config_.calc.fixedCd);
}

// The action of register 6.10, which has no member behind it. The two values passed with the event
// are the differential and the static pressure of the same moment, not one register's value before
// and after a change.
void CsuConeApp::LogDpCheckWithPressure()
{
    LogRegisterChange(TubeEvent::DpCheckUnderPressure, meter_.dp, data_.pressure.value);
}

/// The cone's arrays 6 and 7 take the place of the orifice's, with the same fields where the two agree.
struct ConeRegisterTables : SuRegisterRows<Caga3App> {
    using Run = CsuConeApp;
    using Block = Aga3CalcBlock;
    using Rows = std::vector<RegisterRow>;

    static constexpr TubeEvent coneTypeEvent{348}, pointCountEvent{300}, holdEvent{165}, tapTypeEvent{190};
    // With 16 points the coefficients use events 301 to 316 and the Reynolds numbers 317 to 332.
    // The ranges touch, so a larger table would give two registers the same event.
    static constexpr u16 firstCoefficientEvent = 301, firstReynoldsEvent = 317;

    // These helpers name a block inside a run without holding a run; a row adds the last step with
    // the member's pointer. That is what lets one map serve several runs.
    static Place<Aga3MeterConfig> meterSettings() { return place(&Run::settings_); }
    static Place<Aga3MeterData> meter() { return place(&Run::meter_); }
    static Place<Block> block() { return place(&Run::calc_); }
    static Place<SuDpSettings> su() { return place(&Run::su_); }
    static Place<SuDpResults> results() { return place(&Run::results_); }
    static Place<ConeSettings> cone() { return place(&Run::cone_); }
    static Place<SuTotals> coneTotals() { return place(&Run::accumulators_)[&SuAccumulators::totals]; }

    // Rows carry their own index and need not be listed in order: 6 and 9 come after 16. Two
    // writes are adjusted before they are stored: a point count of 20 becomes 16, the table's
    // capacity, which keeps later lookups inside the array, and any value but 0 in register 11
    // becomes 1 for its single option bit. Register 14 is the setting for the heating value's
    // basis, while 15 shows the basis in the results and cannot be written.
    static RegisterArray options()
    {
        const auto table = cone()[&ConeSettings::table];
        // Registers 8, 12 and 13 are all made here over the same option byte, so a write to one of
        // them changes what the other two show. Each logs the same event.
        const auto factors = [](u32 index) {
            return recalculating(
                reg(index, "Option byte 2: bit 1 Y, bit 4 Fpv, bit 5 Fw", calc()[&TubeCalcSettings::factors1992]),
                TubeEvent::Factors1992);
        };
        // clang-format off
        Rows rows{
            recalculating(reg(0, "Option byte 1: bit 3 calculated coefficient, bit 4 Faux, bit 5 upstream tap", calc()[&TubeCalcSettings::options1992]),
                          TubeEvent::Options1992),
            meterOptions(TubeEvent::MeterOptions),
            reg(4, "VCone Type: 0 precision or top plate, else wafer", table[&ConeCoefficientTable::coneType]).logs(coneTypeEvent),
            reg(5, "VCone Table Length, at most 16", table[&ConeCoefficientTable::pointCount])
                .adjusts([](Run&, u16 count) { return std::min(count, ConeCoefficientTable::capacity); })
                .logs(pointCountEvent),
            reg(7, "Calibration hold: the last analog values are held", data()[&TubeData::holdAnalogValues]).logs(holdEvent),
            factors(8),
            reg(10, "DP check with pressure on SP").runs(&Run::LogDpCheckWithPressure),
            reg(11, "Use Fixed DP on Error", config()[&TubeConfig::options]).bits(TubeOption::FixedDpOnError)
                .adjusts([](Run&, u8 value) { return value != 0; }).logs(TubeEvent::FixedDpOnError),
            factors(12),
            factors(13),
            recalculating(reg(14, "Mass Based Heating Value", su()[&SuDpSettings::heatingValueByMass]), TubeEvent::HeatingValueBasis),
            reg(15, "Mass Based Heating Value in use", results()[&SuDpResults::heatingValueByMass]).readOnly(),
            recalculating(reg(16, "DP Flange Tap: 1 flange, 2 corner, 3 D and D/2", su()[&SuDpSettings::taps]), tapTypeEvent),
            shown(6, "Meter kind", calc()[&TubeCalcSettings::meterKind]),
            recalculating(reg(9, "Fb Calculation: 0 manual, 1 automatic", calc()[&TubeCalcSettings::calculateFb]),
                          TubeEvent::OrificeDiameter),
        };
        // clang-format on
        std::ranges::move(Aga3RegisterRows::rateUnitRows(), std::back_inserter(rows));
        return registerArray<u8>(6, "Options and settings", std::move(rows));
    }

    // The cone diameter lives in the member that the orifice run uses for its plate, and logs that
    // member's event, so code that reads the orifice diameter gets the cone's here. The groups
    // taken from the orifice tables bring their own indexes, which the rows listed here must leave
    // free.
    static Rows settingRows()
    {
        using Calc = TubeCalcSettings;
        // The DP limits have rows of their own at 121 and 122. Those of pressure and temperature
        // start at 117 and have to end before 121.
        const auto dpLimits = su()[&SuDpSettings::dpErrorLimits];
        // clang-format off
        Rows rows{
            recalculating(diameter(reg(8, "Cone diameter", calc()[&Calc::orificeDiameter])), TubeEvent::OrificeDiameter).unit("units row 1"),
            notNegative(reg(43, "Cone reference temperature", su()[&SuDpSettings::orificeReferenceTemperature]))
                .unit("units row 36").logs(TubeEvent::OrificeReferenceTemperature),
            notNegative(reg(44, "Pipe reference temperature", su()[&SuDpSettings::pipeReferenceTemperature]))
                .unit("units row 37").logs(TubeEvent::PipeReferenceTemperature),
            recalculating(reg(55, "Auxiliary factor Faux", calc()[&Calc::faux]), TubeEvent::Faux),
            reg(76, "Barometric pressure", calc()[&Calc::barometricPressure]).unit("units row 4").logs(TubeEvent::BarometricPressure),
            calibrationCheck(77, "Differential pressure", meter()[&Aga3MeterData::dp], TubeEvent::DpCheck).unit("units row 3"),
            recalculating(reg(78, "Fixed Dp", meterSettings()[&Aga3MeterConfig::fixedDp]), TubeEvent::FixedDp).unit("units row 3"),
            reg(79, "Fixed Reynolds number of method 10; 0 iterates", su()[&SuDpSettings::fixedReynoldsNumber]),
            recalculating(reg(121, "Dp High Error Limit", dpLimits[&ErrorLimits::high]), TubeEvent::DpHighErrorLimit).unit("units row 3"),
            recalculating(reg(122, "Dp Low Error Limit", dpLimits[&ErrorLimits::low]), TubeEvent::DpLowErrorLimit).unit("units row 3"),
        };
        // clang-format on
        return joined(
            {Aga3RegisterRows::dpRows(), std::move(rows), Aga3RegisterRows::pipeAndGasRows(),
             Aga3RegisterRows::rateLimitRows(),
             errorLimits(117, su()[&SuDpSettings::pressureErrorLimits], su()[&SuDpSettings::temperatureErrorLimits])});
    }

    // Lays the table out in pairs, Reynolds number first and its coefficient next. Point 0 is at
    // 81 and 82 and point 15 at 111 and 112; register 113 belongs to the calculation rows, so the
    // table cannot grow in place.
    static Rows tableRows()
    {
        Rows rows;
        const auto points = cone()[&ConeSettings::table][&ConeCoefficientTable::points];
        // Runs over the capacity and not over the point count in use, because the count belongs to
        // one run and can change after the map is built. Points beyond the count therefore keep
        // their registers.
        for (u16 i = 0; i < ConeCoefficientTable::capacity; ++i) {
            const auto point = points[i];
            const u32 index = 81 + 2 * i;
            // The names count from 00, as the points do. For i = 3 this is register 87, "VCone
            // Reynolds 03", with event 320.
            rows.push_back(notNegative(reg(index, fmt::format("VCone Reynolds {:02}", i),
                                           point[&ConeCoefficientPoint::reynoldsNumber]))
                               .logs(TubeEvent{static_cast<u16>(firstReynoldsEvent + i)}));
            // The coefficient of the same point follows: for i = 3 it is register 88, with event
            // 304.
            rows.push_back(
                notNegative(reg(index + 1, fmt::format("VCone CF {:02}", i), point[&ConeCoefficientPoint::coefficient]))
                    .logs(TubeEvent{static_cast<u16>(firstCoefficientEvent + i)}));
        }
        return rows;
    }

    // Register 27 has no member behind it: each read calls a function of the run. The accumulated,
    // daily and closed masses come from the cone's own totals, while the matching energies come
    // from the calculation state that the run inherits, so the two are kept in different blocks.
    static Rows totalRows()
    {
        const auto state = data()[&TubeData::calc];
        // Despite the block's name, the energy of the last period is read from it for register 34;
        // the mass of that period, register 33, comes from the cone's results.
        const auto masses = data()[&TubeData::masses];
        const auto totals = coneTotals();
        // Registers 35 to 42 alternate between two sources: the odd ones show the values of the
        // last day and the even ones those of the last daily record. The record's mass appears
        // again at 125, from the totals and with a unit.
        const auto lastDaily = place(&Run::kept_)[&ConeKeptValues::daily];
        const auto lastDay = place(&Run::lastDay_);
        // clang-format off
        Rows rows{
            massRate(26),
            reg(27, "Energy flow rate").reads([](Run& run) { return run.ReadU32(); }).unit("units row 30"),
            shown(33, "Mass of the last period", results()[&SuDpResults::periodMass], "units row 11"),
            shown(34, "Energy of the last period", masses[&TubePeriodBlock::periodEnergy], "units row 26"),
            shown(35, "Mass of the last day", lastDay[&ConeLastDay::mass]),
            shown(36, "Mass of the last daily record", lastDaily[&SuRecordValues::mass]),
            shown(37, "Flow-weighted base density of the last day", lastDay[&ConeLastDay::baseDensity]),
            shown(38, "Base density of the last daily record", lastDaily[&SuRecordValues::baseDensity]),
            shown(39, "Flow-weighted flowing density of the last day", lastDay[&ConeLastDay::flowingDensity]),
            shown(40, "Flowing density of the last daily record", lastDaily[&SuRecordValues::flowingDensity]),
            shown(41, "Average barometric pressure of the last day", lastDay[&ConeLastDay::barometricPressure]),
            shown(42, "Barometric pressure of the last daily record", lastDaily[&SuRecordValues::barometricPressure]),
            shown(68, "Accumulated mass", totals[&SuTotals::accumulatedMass], "units row 13"),
            shown(69, "Today's mass", totals[&SuTotals::todayMass], "units row 13"),
            shown(70, "Yesterday's mass", totals[&SuTotals::yesterdayMass], "units row 13"),
            shown(71, "Accumulated energy", state[&TubeCalcState::accumulatedEnergy], "units row 28"),
            shown(72, "Today's energy", state[&TubeCalcState::todayEnergy], "units row 28"),
            shown(73, "Yesterday's energy", state[&TubeCalcState::yesterdayEnergy], "units row 28"),
            shown(114, "Share of the last day with DP above its high limit", meter()[&Aga3MeterData::percentDpHigh], "%"),
            shown(115, "Share of the last day with DP below its low limit", meter()[&Aga3MeterData::percentDpLow], "%"),
            shown(116, "Mass of the closed log periods since the last reset", totals[&SuTotals::closedMass], "units row 13"),
            shown(123, "Volume of the last daily record", state[&TubeCalcState::lastRecordVolume], "units row 17"),
            shown(124, "Energy of the last daily record", totals[&SuTotals::lastDayEnergy], "units row 27"),
            shown(125, "Mass of the last daily record", totals[&SuTotals::lastDayMass], "units row 12"),
        };
        // clang-format on
        return joined({Aga3RegisterRows::volumeRows(), std::move(rows)});
    }

    // Values that explain the last calculation, most of them read straight from the calculation
    // block. Registers 74 and 75 show the inputs of the last second instead, so they may differ
    // from 50 and 54, which belong to the last period. Registers 45 and 128 show the same
    // extension.
    static Rows calculationRows()
    {
        // The block's fields keep their orifice names: its orifice diameter is the cone's at
        // flowing temperature, shown at 57.
        const auto last = block();
        // clang-format off
        Rows rows{
            shown(28, "Base density", volumeState()[&TubeVolumeState::baseDensity], "units row 8"),
            shown(29, "Flowing density", volumeState()[&TubeVolumeState::flowingDensity], "units row 8"),
            shown(30, "Base compressibility", last[&Block::baseZ]),
            shown(31, "Flowing compressibility", last[&Block::flowingZ]),
            shown(32, "Supercompressibility Fpv", last[&Block::fpv]),
            shown(45, "Average extension of the last period", last[&Block::extension], "units row 39"),
            shown(46, "Ratio of specific heats in use", last[&Block::specificHeatRatio]),
            shown(47, "Viscosity in use", last[&Block::viscosity], "units row 7"),
            shown(48, "Z of air", calc()[&TubeCalcSettings::airCompressibility]),
            shown(49, "Flow factor F", last[&Block::flowTerm], "units row 40"),
            shown(50, "Static pressure of the last period", last[&Block::pressure], "units row 2"),
            shown(51, "Differential pressure of the last period", last[&Block::dp], "units row 3"),
            shown(52, "Base temperature of the last period", results()[&SuDpResults::baseTemperature], "units row 5"),
            shown(53, "Base pressure of the last period", results()[&SuDpResults::basePressure], "units row 2"),
            shown(54, "Temperature of the last period", last[&Block::temperature], "units row 5"),
            shown(56, "Water vapour factor Fw", last[&Block::fw]),
            shown(57, "Cone diameter at flowing temperature", last[&Block::orificeDiameter], "units row 1"),
            shown(58, "Pipe diameter at flowing temperature", last[&Block::pipeDiameter], "units row 1"),
            shown(59, "Beta", last[&Block::beta]),
            shown(60, "Expansion factor Y", last[&Block::expansionFactor]),
            shown(61, "Velocity of approach Ev", last[&Block::velocityOfApproach]),
            shown(62, "Reynolds number of the last period", results()[&SuDpResults::reynoldsNumber]),
            shown(63, "Flow or discharge coefficient", last[&Block::dischargeCoefficient]),
            shown(64, "C'", data()[&TubeData::calc][&TubeCalcState::cPrime]),
            shown(65, "Auxiliary factor of the last period, times the coefficient unless that is calculated", last[&Block::staticFactor]),
            shown(66, "Mass flow rate of the last period", last[&Block::massRate], "units row 14"),
            shown(67, "Volume flow rate of the last period", last[&Block::volumeRate], "units row 19"),
            shown(74, "Static pressure of the last second", data()[&TubeData::pressure][&PressureInput::value], "units row 2"),
            shown(75, "Temperature of the last second", data()[&TubeData::temperature][&TemperatureInput::value], "units row 5"),
            shown(80, "Relative density in use", last[&Block::relativeDensity]),
            shown(113, "Reference temperature of the calculation block", last[&Block::referenceTemperature]),
            shown(126, "Heating value in use", last[&Block::heatingValue], "units row 9 or 10"),
            reg(127, "Table coefficient at the fixed Reynolds number").reads(&Run::TableCoefficient),
            shown(128, "Average extension of the last period", last[&Block::extension], "units row 39"),
            shown(129, "Differential pressure while held", meter()[&Aga3MeterData::heldDp], "units row 3"),
            shown(130, "Live flowing density", volumeState()[&TubeVolumeState::liveFlowingDensity], "units row 8"),
            shown(131, "Contract barometric pressure", volumeState()[&TubeVolumeState::barometricPressure], "units row 2"),
        };
        // clang-format on
        return joined({Aga3RegisterRows::minuteRows(), std::move(rows)});
    }

    // The index ranges of the groups interleave, so a new register has to be checked against all
    // five and not only against its neighbours in one list. The monthly masses start at 132, just
    // after the last calculation row at 131.
    static RegisterArray values()
    {
        return registerArray<float>(
            7, "Settings and values",
            joined({settingRows(), tableRows(), totalRows(), calculationRows(), monthMasses(132, "units row 13")}));
    }

    // Array 32 is given without rows, so it offers no register. One descriptor row answers for the
    // whole column and gets its bytes from a function of the run, not from a member.
    static RegisterMap map(const RegisterMap& base)
    {
        return RegisterMap(
            commonMap(base, 0),
            {options(), values(), registerArray<float>(32, "Not used", {}),
             registerColumn<SuArchiveDescriptor>(TubeArray::ArchiveDescriptor,
                                                 anyReg("Archive descriptor").readsBytes(&Run::ReadConeDescriptor))});
    }
};

const RegisterMap& CsuConeApp::Registers() const
{
    // Built on the first call and kept for the life of the program; the language makes this first
    // call safe between threads. The base class must be named in the call: Registers is virtual,
    // and an unqualified call would come back here while the map is still being built.
    static const RegisterMap map = ConeRegisterTables::map(Caga3App::Registers());
    return map;
}

} // namespace qd
