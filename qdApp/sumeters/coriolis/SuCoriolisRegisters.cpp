/*
 * Builds the table through which the registers of a Coriolis run are read and written. A row ties
 * a number and a label either to a member of the run, named by a place, or to a small function
 * that gets the run when it is called. The map grows in layers: the linear run's map first, then
 * the common arrays and the K factor arrays, then the arrays put together here. As the rows hold
 * no particular run, one map is built at the first request and serves the later ones too.
 */
#include "framework/Registers.h"
#include "sumeters/KFactorRegisters.h"
#include "sumeters/SuRegisterRows.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "units/UnitTable.h"

namespace qd {

// Holds no data: its static functions each build a part, and map() puts the parts together.
struct SuCoriolisRegisterTables : SuRegisterRows<Caga7App> {
    using Run = CsuCoriolisApp;
    using Settings = SuCoriolisSettings;
    using Data = SuCoriolisData;
    using Results = SuCoriolisResults;
    using Block = Aga7WorkBlock;
    using Rows = std::vector<RegisterRow>;

    // A place is made from a pointer to member, so it says where a value lies in a run without
    // needing a run. That lets the rows be built before they are used, with the run handed in at
    // the read or write.
    static Place<Settings> settings() { return place(&Run::su_); }
    static Place<Data> coriolis() { return place(&Run::coriolis_); }
    static Place<Results> results() { return place(&Run::results_); }
    static Place<Block> block() { return place(&Run::calc_); }
    static Place<Aga7PulseState> meter() { return place(&Run::meter_); }

    /// Whatever row 58 says: the pulses stand for mass, as the flow register gives it.
    static constexpr std::string_view kFactorUnit = "kg a pulse; pulses a kg while 30.0 is 1";

    static float pulseInput(Run& run) { return readOnce(run.showingPulses_, run.settings_.pulseSource); }

    // The calculation keeps Fpv squared, so the root is taken at the read: a stored 1.21 shows as
    // 1.1.
    static float fpv(Run& run) { return rootOfSquare(run.calc_.fpvSquared); }

    /// The label of the K factor's unit: kilograms, with the pulses before or after them as 30.0 says. A K factor
    /// has no time base.
    static RegText kFactorLabel(Run& run)
    {
        // Without a units table the label is empty, and the label maker is not reached.
        if (run.GetUnitsTable().empty())
            return RegText("");
        // The per-pulse flag is set in both cases, and the setting adds the flag that puts the
        // pulses first. The unit is fixed at kilograms, so a change of the mass unit elsewhere
        // does not change this label.
        const u16 flags = UnitFlag::perPulse | (run.su_.kFactors.pulsesFirst ? UnitFlag::pulsesFirst : UnitFlag::none);
        return RegText(unitTable().MakeLabel(UnitClass::Mass, {UnitCode::kg, flags}));
    }

    /// Of a whole flow period, in kg, each kept times 10 to the power of register 6.2 and read back as written.
    static RegisterRow massLimit(u32 index, std::string name, float Aga7MeterSettings::*limit)
    {
        // Joins the settings of the run with the limit that was asked for. The two functions below
        // capture this place by value, because they live on in the row after this call has
        // returned; a reference to the local would dangle.
        const auto field = place(&Run::settings_)[limit];
        // Reading and writing convert in opposite directions, so a change to one needs the
        // matching change to the other. The member holds the converted figure, and it is this
        // figure that CheckPeriodMassLimits compares with the measured kilograms.
        return reg(index, std::move(name))
            .unit("kg")
            .reads([field](Run& run) { return run.ReadTotalRegister3(valueAt(field, run)); })
            .writes([field](Run& run, float shown) { valueAt(field, run) = run.WriteUncorrectedScaled(shown); });
    }

    /// A value that only the data files of an older version had.
    static RegisterRow carriedOver(u32 index)
    {
        // The reader ignores the run and gives 0, so the number still answers while nothing in the
        // run stands behind it.
        return reg(index, "Value carried over from older data files").reads([](Run&) { return 0.0f; });
    }

    // clang-format off
    static RegisterArray options()
    {
        // Row 5 shows three fields in one byte: 45, or 001 011 01 in bits, holds 1 in bits 5-7, 3
        // in bits 2-4 and 1 in bits 0-1. Row 14 stays within 0 to 7 because the device number is
        // multiplied by the words per device to find the device's registers. The mass source is
        // the one noted at the last second read, not one found afresh, and its number is the plain
        // value of the enumerator, so the order of MassSource must stay in step with the label.
        return registerArray<u8>(6, "Meter options", {
            // The whole byte of which 6.2 to 6.4 are the fields; it is written through them.
            shown(5, "Volume units: power of ten of the uncorrected (bits 5-7) and corrected (2-4) volume, rate time base (0-1)",
                  config()[&TubeConfig::unitOptions]),
            recalculating(reg(7, "Mass Based Heating Value", settings()[&Settings::heatingValueByMass]), TubeEvent::HeatingValueBasis),
            shown(8, "Status byte of older data files", coriolis()[&Data::statusByte]),
            reg(9, "Stored setting", settings()[&Settings::storedBytes][0]),
            shown(10, "Stored setting", settings()[&Settings::storedBytes][1]),
            reg(11, "Stored setting", settings()[&Settings::storedBytes][2]),
            reg(12, "Stored setting", settings()[&Settings::storedBytes][3]),
            reg(14, "Coriolis device number", settings()[&Settings::device]).within(0, 7),
            reg(CoriolisRunRegister::massSource.index, "Mass source: 0 pulses of 4.3, 1 the Coriolis interface of 35.0, 2 pulses, for 35.0 names no "
                    "Coriolis interface, 3 pulses, for the interface's serial link is off")
                .reads([](Run& run) { return static_cast<u8>(run.massSource_); }),
        }).extending();
    }

    // Rows about the last flow or calculation period and the inputs as they are now. They take
    // their values from several blocks of the run, so a row's number says nothing about where its
    // value is stored.
    static Rows flowRows()
    {
        const auto last = block();
        // Takes the value and drops it. Given to row 0, it makes a write there leave the measured
        // quantity as it was.
        const auto noWrite = [](Run&, float) {};
        // Some members appear twice: rows 66 and 82 both give the flow period's mass rate, and
        // rows 61 and 81 the barometric pressure, of which 81 also names the event to log. Rows 0
        // and 98 differ, the first giving the measured quantity and the second the one used. A
        // text such as "units row 8" points to the row that sets the unit, while "kg" is fixed.
        return {
            reg(0, "Raw quantity of the last flow period", meter()[&Aga7PulseState::pulses][&Closed<float>::measured]).writes(noWrite),
            positive(reg(3, "K Factor", place(&Run::settings_)[&Aga7MeterSettings::kFactor])).unit(std::string(kFactorUnit)).logs(TubeEvent::KFactor),
            massLimit(1, "High mass limit of a flow period", &Aga7MeterSettings::volumeHighLimit),
            massLimit(2, "Low mass limit of a flow period", &Aga7MeterSettings::volumeLowLimit),
            // The rate is shown in the same unit as register 6, wherever it is read.
            reg(23, "Flow rate").unit("units row 20").reads([](Run& run) { return run.ReadRateRegister(run.data_.calc.correctedRate); }),
            shown(35, "Mass of the last flow period", meter()[&Aga7PulseState::volume][&Closed<float>::measured], "kg"),
            shown(36, "Input Mass Flow Rate(from data app)", coriolis()[&Data::flowValue], "kg/s"),
            reg(37, "Energy flow rate").reads([](Run& run) { return run.ReadU32(); }).unit("units row 30"),
            shown(38, "Base density", volumeState()[&TubeVolumeState::baseDensity], "units row 8"),
            shown(39, "Flowing density", volumeState()[&TubeVolumeState::flowingDensity], "units row 8"),
            shown(40, "Base compressibility", last[&Block::baseZ]),
            shown(41, "Flowing compressibility", last[&Block::flowingZ]),
            shown(42, "Temperature ratio Tb/Tf", last[&Block::temperatureFactor]),
            shown(43, "Pressure ratio Pf/Pb", last[&Block::pressureFactor]),
            reg(44, "Supercompressibility Fpv").reads(fpv),
            shown(45, "Corrected mass of the last period", results()[&Results::periodMass], "units row 11"),
            shown(46, "Energy of the last period", results()[&Results::periodEnergy], "units row 26"),
            reg(47, "The pulse input's value now").reads(pulseInput),
            shown(59, "Flowing pressure used", last[&Block::pressure], "units row 2"),
            shown(60, "Flowing temperature used", last[&Block::temperature], "units row 5"),
            shown(61, "Barometric pressure", calc()[&TubeCalcSettings::barometricPressure], "units row 4"),
            shown(62, "Pressure base", calc()[&TubeCalcSettings::basePressure], "units row 2"),
            shown(63, "Temperature base", calc()[&TubeCalcSettings::baseTemperature], "units row 5"),
            shown(64, "Volume correction factor C", data()[&TubeData::calc][&TubeCalcState::cPrime]),
            shown(65, "Auxiliary factor applied", last[&Block::staticFactor]),
            shown(66, "Mass flow rate of the last flow period", coriolis()[&Data::flowPeriodRate], "kg/h"),
            shown(67, "Faux", calc()[&TubeCalcSettings::faux]),
            shown(68, "Average static pressure of the last period", last[&Block::averagePressure], "units row 2"),
            shown(69, "Average temperature of the last period", last[&Block::averageTemperature], "units row 5"),
            shown(72, "Z of air", calc()[&TubeCalcSettings::airCompressibility]),
            shown(79, "Static pressure input", data()[&TubeData::pressure][&PressureInput::asRead], "units row 2"),
            shown(80, "Temperature input", data()[&TubeData::temperature][&TemperatureInput::asRead], "units row 5"),
            reg(81, "Barometric pressure", calc()[&TubeCalcSettings::barometricPressure]).unit("units row 4")
                .logs(TubeEvent::BarometricPressure),
            shown(82, "Mass flow rate of the last flow period", coriolis()[&Data::flowPeriodRate], "kg/h"),
            shown(91, "Real relative density", last[&Block::relativeDensity]),
            shown(92, "Share of the last day above the high limit", meter()[&Aga7PulseState::percentHigh], "%"),
            shown(93, "Share of the last day below the low limit", meter()[&Aga7PulseState::percentLow], "%"),
            shown(98, "Raw quantity of the last flow period, as published", meter()[&Aga7PulseState::pulses][&Closed<float>::used]),
        };
    }

    // Day averages, running totals and rates by mass. Corrected masses come from the totals,
    // uncorrected ones from the Coriolis data, where AccumulateTotals and StoreRates put them.
    static Rows massRows()
    {
        // The energy totals lie in the calculation state of the tube, unlike the masses beside
        // them.
        const auto state = data()[&TubeData::calc];
        return {
            shown(49, "Day average of the raw quantity a second", totals()[&SuTotals::dayMeterValue]),
            shown(51, "Corrected mass of the day", totals()[&SuTotals::dayMass], "units row 12"),
            shown(53, "Day average base density", totals()[&SuTotals::dayBaseDensity], "units row 8"),
            shown(55, "Day average flowing density", totals()[&SuTotals::dayFlowingDensity], "units row 8"),
            shown(57, "Day average barometric pressure", totals()[&SuTotals::dayBarometricPressure], "units row 4"),
            shown(73, "Accumulated mass", totals()[&SuTotals::accumulatedMass], "units row 13"),
            shown(74, "Today's mass", totals()[&SuTotals::todayMass], "units row 13"),
            shown(75, "Yesterday's mass", totals()[&SuTotals::yesterdayMass], "units row 13"),
            shown(76, "Accumulated energy", state[&TubeCalcState::accumulatedEnergy], "units row 28"),
            shown(77, "Today's energy", state[&TubeCalcState::todayEnergy], "units row 28"),
            shown(78, "Yesterday's energy", state[&TubeCalcState::yesterdayEnergy], "units row 28"),
            shown(83, "Corrected mass flow rate", coriolis()[&Data::massRate], "units row 11 an hour"),
            shown(84, "Uncorrected mass of the last period", coriolis()[&Data::periodUncorrectedMass], "units row 11"),
            shown(85, "Accumulated uncorrected mass", coriolis()[&Data::accumulatedUncorrectedMass], "units row 13"),
            shown(86, "Today's uncorrected mass", coriolis()[&Data::todayUncorrectedMass], "units row 13"),
            shown(87, "Yesterday's uncorrected mass", coriolis()[&Data::yesterdayUncorrectedMass], "units row 13"),
            shown(88, "Uncorrected mass of the day", coriolis()[&Data::recordDayUncorrectedMass], "units row 12"),
            shown(90, "Uncorrected mass flow rate", coriolis()[&Data::uncorrectedMassRate], "units row 11 an hour"),
        };
    }

    static RegisterArray values()
    {
        // The pair gives both the number of the array and the row at which the error limits begin.
        // Changing it therefore moves the whole set of rows to another array, not just the limits.
        const auto [array, firstLimit] = Run::firstErrorLimit;
        Rows older;
        // These nine numbers fill gaps between the rows of the two lists above, such as 48 between
        // 47 and 49. None of them occurs in either list, and a new row that takes one over must be
        // removed from here.
        for (const u32 index : {48, 50, 52, 54, 56, 58, 70, 71, 89})
            older.push_back(carriedOver(index));
        // Joins the separate lists into one array of floats. The error limits are numbered upwards
        // from the first one, pressure before temperature.
        return registerArray<float>(array, "Meter settings and values", joined({
            flowRows(), massRows(), older,
            errorLimits(firstLimit, settings()[&Settings::pressureErrorLimits], settings()[&Settings::temperatureErrorLimits]),
        })).extending();
    }
    // clang-format on

    static RegisterMap map(const RegisterMap& base)
    {
        constexpr u32 savedBytes = 1;
        // The sizes come from the record types themselves, so the arrays of log and daily records
        // follow when a field is added to either type.
        constexpr u32 logValues = sizeof(TubeLogRecord), dailyValues = sizeof(TubeDailyRecord);
        // The same member as row 3 of the values, so the K factor arrays and that row work on one
        // stored number. It is also what VolumePerPulse hands to the K factor table along with the
        // pulses.
        const auto single = place(&Run::settings_)[&Aga7MeterSettings::kFactor];
        // The common arrays are laid over the base map first and the K factor arrays over the
        // result, so the run's own arrays below meet a map that already has both.
        const RegisterMap withTable(commonMap(base, savedBytes, suRecordArrays(4, logValues, dailyValues)),
                                    kFactorArrays(settings()[&Settings::kFactors], single, nullptr, kFactorUnit));
        // The last layer. The unit label is a row computed at the read, added to an array that has
        // other rows. The flow register decides where the mass comes from: while it is the empty
        // address, FindMassSource settles on pulses. Arrays 214 and 234 are declared without rows.
        return RegisterMap(
            withTable,
            {options(), values(),
             registerArray<RegText>(11, "Unit labels", {reg(SuRow::kFactor, "K-factor unit").reads(kFactorLabel)})
                 .extending(),
             registerArray<RegAddr>(
                 CoriolisRunRegister::flowRegister.array, "Flow register",
                 {reg(CoriolisRunRegister::flowRegister.index, "Flow register", settings()[&Settings::flowRegister])}),
             registerArray<float>(214, "Reserved", {}), registerArray<float>(234, "Reserved", {})});
    }
};

// Gives the same map for whichever run is asked, and the reference stays good until the program
// ends.
const RegisterMap& CsuCoriolisApp::Registers() const
{
    // A static local is initialised once, at the first call, even when several threads arrive
    // together. The base map is fetched at that moment and is not looked at again.
    static const RegisterMap map = SuCoriolisRegisterTables::map(Caga7App::Registers());
    return map;
}

} // namespace qd
