/*
 * Describes the registers for a run's measured values, limits, gas analysis, totals, input
 * addresses and texts, mostly as paths into its configuration and data together with the checks
 * and events that go with a write. floats() joins the rows of analysisFloats() and totalFloats()
 * with its own into array 3, so the three share one range of indexes. Values that are not a plain
 * field, such as the flow rate or the pulse counts, are worked out by a function when they are
 * read. A function that returns no value marks a register that this kind of run does not have.
 */
#include "measurement/MeterResults.h"
#include "measurement/TubeRegisterTables.h"

#include "qdCommon/Time.h"

#include <algorithm>

/// \file
/// Arrays 3, 4 and 5: the measured values and the gas, the sources of the inputs, and the texts.

namespace qd {
namespace {

using C = TubeConfig;
using D = TubeData;
using Calc = TubeCalcSettings;
using E = TubeEvent;

// The order is fixed by more than this list: the position is also the component's place in the
// fixed and the live analysis and its offset in the register numbers. Methane, at position 5, is
// register 21 + 5 = 26 as a fixed value and 46 + 5 = 51 as a live one. There must be a row for
// every component, since a missing name would be null and cannot become a string.
constexpr struct {
    const char* name;
    // Goes with a change of the fixed fraction only; the live register of the component does not
    // use it.
    TubeEvent event;
} components[gasComponentCount] = {
    {"Nitrogen", E::Nitrogen},
    {"Carbon dioxide", E::CarbonDioxide},
    {"Hydrogen sulphide", E::HydrogenSulphide},
    {"Water", E::Water},
    {"Helium", E::Helium},
    {"Methane", E::Methane},
    {"Ethane", E::Ethane},
    {"Propane", E::Propane},
    {"n-Butane", E::NormalButane},
    {"i-Butane", E::IsoButane},
    {"n-Pentane", E::NormalPentane},
    {"i-Pentane", E::IsoPentane},
    {"n-Hexane", E::Hexane},
    {"n-Heptane", E::Heptane},
    {"n-Octane", E::Octane},
    {"n-Nonane", E::Nonane},
    {"n-Decane", E::Decane},
    {"Oxygen", E::Oxygen},
    {"Carbon monoxide", E::CarbonMonoxide},
    {"Hydrogen", E::Hydrogen},
    {"Argon", E::Argon},
};

// Names a row of units, not a unit. It serves the static pressure, its limits and its fixed and
// held values; the barometric pressure names row 4 instead.
constexpr const char* pressureUnit = "units row 2";
constexpr const char* temperatureUnit = "units row 5";
constexpr const char* densityUnit = "units row 8";
constexpr const char* heatingValueUnit = "units row 9";
constexpr const char* volumeUnit = "units row 18";
constexpr const char* rateUnit = "units row 19";
// For the energy of today and yesterday; the monthly and the accumulated energy use energyUnit.
constexpr const char* dayEnergyUnit = "units row 27";
constexpr const char* energyUnit = "units row 28";

} // namespace

/// The runs that answer it, each with the rate where its kind keeps it.
std::optional<float> TubeRegisterTables::flowRate(CtubeApp& run)
{
    using enum AppType;
    // A type added here must also have an entry that meterResultsOf() finds, because the result is
    // used below without a test.
    constexpr AppType answering[] = {DpRun4,  LinearRun5,  LiquidRun6,   OrificeRun,      LinearRun, DpRun23,
                                     ConeRun, CoriolisRun, Nist14GasRun, Nist14LiquidRun, WedgeRun};
    if (std::ranges::count(answering, run.GetType()) > 0) {
        // The kinds keep their rate in different registers, so the place is looked up by type and
        // then read like any other register of the run. This gives hosts one fixed register, 3.79,
        // for all of these kinds.
        const AppRegister rate = meterResultsOf(run.GetType())->flowRate;
        return run.ReadOwn<float>(rate.array, rate.index);
    }
    // A run of another type reports no value rather than a rate of 0, which would look like a
    // meter without flow.
    return std::nullopt;
}

// clang-format off
std::vector<RegisterRow> TubeRegisterTables::analysisFloats()
{
    using namespace AnalysisItem;
    // With the 21 components listed above, the fixed values take registers 21 to 41 and the live
    // ones 46 to 66. Registers 42 to 45 lie between them and 67 follows, so a further component
    // would run into both.
    constexpr u32 firstFixed = TubeRegister::composition.index, firstLive = 46;
    const auto fixed = config()[&C::analysis];
    // A live value is read from the latest analysis, but a write goes through WriteAnalysisValue()
    // instead of straight into that block. `item` is captured by value because the function
    // outlives this call.
    const auto live = [](u32 index, std::string name, size_t item) -> RegisterRow {
        return reg(index, std::move(name), data()[&D::live][&LiveAnalysisBlock::latest][item]).finite()
            .writes([item](CtubeApp& run, float value) { run.WriteAnalysisValue(item, value); });
    };

    // The items Ft to WaterContentBias are places in the same analysis array as the components, so
    // one path, `fixed`, serves them all. The bias is only required to be finite, as a correction
    // may be below zero, while the water content itself may not.
    std::vector<RegisterRow> rows{
        recalculating(reg(TubeRegister::ft.index, "NX-19 Ft", fixed[Ft]).finite(), E::FixedFt),
        recalculating(reg(TubeRegister::fp.index, "NX-19 Fp", fixed[Fp]).finite(), E::FixedFp),
        recalculating(notNegative(reg(TubeRegister::heatingValue.index, "Heating value", fixed[HeatingValue])).unit(heatingValueUnit), E::HeatingValue),
        recalculating(positive(reg(TubeRegister::relativeDensity.index, "Relative density", fixed[RelativeDensity])), E::RelativeDensity),
        recalculating(notNegative(reg(42, "Fixed water content", fixed[WaterContent])), E::FixedWaterContent),
        recalculating(reg(43, "Water content bias", fixed[WaterContentBias]).finite(), E::WaterContentBias),
        live(44, "Relative density, live", RelativeDensity),
        live(45, "Heating value, live", HeatingValue).unit(heatingValueUnit),
    };
    for (u32 i = 0; i < gasComponentCount; ++i) {
        const std::string name = components[i].name;
        // The range is tested for one component at a time. While a host writes a new composition
        // register by register, the sum can differ from 100, so a test of the sum here would
        // refuse valid steps.
        rows.push_back(recalculating(reg(firstFixed + i, name, fixed[i]).within(0, 100).unit("mol %"), components[i].event));
        // No range is set for the live fraction here, only the test for a finite number that
        // `live` brings with it.
        rows.push_back(live(firstLive + i, name + ", live", i).unit("mol %"));
    }
    return rows;
}

// Each month's total exists four times: for the running and the previous month, and in each of
// them as a whole and since the last reset. All of these are read only, because the run itself
// adds them up.
std::vector<RegisterRow> TubeRegisterTables::totalFloats()
{
    using Month = Rolling<MonthTotal>;
    const auto state = data()[&D::calc];
    const auto volume = data()[&D::monthVolume];
    const auto energy = data()[&D::monthEnergy];
    // A new set point starts the contact's count again, so volume gathered toward the old one does
    // not count toward the new one. `contact` is the place within the group of two: a change of
    // register 70 clears contact 1 of 0 and 1, whose volume is read at register 86.
    const auto restartContact = [](CtubeApp& run, u32 contact) { run.data_.contacts[contact].volume = 0; };
    // The pulses that a group of a linear run has counted; a run of another kind counts none.
    const auto pulseCount = []<class Group>(u32 offset, std::string name, Rolling<Group> D::*group, Group Rolling<Group>::*copy) {
        // `group` chooses the period and `copy` the running or the last one. The function is a
        // template because the calculation period keeps its totals in another type than the log
        // period and the day. Offsets 0 to 5 give registers 92 to 97; 98 is already the volume
        // before the reset.
        return reg(TubeRegister::pulseCounts.index + offset, std::move(name)).reads([group, copy](CtubeApp& run) {
            // A linear run keeps its pulses in meterRootSum, so the type must be tested first: in
            // a run of another kind the same field is not a pulse count. As a float, the count is
            // exact for whole numbers up to 16777216.
            return isInCategory(run.GetType(), AppCategory::Linear)
                       ? std::optional(static_cast<float>((run.data_.*group.*copy).meterRootSum))
                       : std::nullopt;
        }).readOnly();
    };
    return {
        notNegative(reg(TubeRegister::minuteVolumeTotal.index, "Volume of the minutes, added up", data()[&D::minuteVolumeTotal])).unit(volumeUnit),
        notNegative(regs(69, 2, "Contact volume set point", config()[&C::contacts].each()[&ContactSettings::volumeSetPoint]))
            .unit("units row 62").onChange(restartContact),
        reg(71, "Today's energy", state[&TubeCalcState::todayEnergy]).unit(dayEnergyUnit).readOnly(),
        reg(72, "Yesterday's energy", state[&TubeCalcState::yesterdayEnergy]).unit(dayEnergyUnit).readOnly(),
        reg(73, "Energy rate").unit("units row 30").reads(&CtubeApp::ReadU32),
        reg(74, "This month's volume since the last reset", volume[&Month::current][&MonthTotal::sinceReset]).unit(volumeUnit).readOnly(),
        reg(75, "This month's volume", volume[&Month::current][&MonthTotal::whole]).unit(volumeUnit).readOnly(),
        reg(76, "This month's energy since the last reset", energy[&Month::current][&MonthTotal::sinceReset]).unit(energyUnit).readOnly(),
        reg(77, "This month's energy", energy[&Month::current][&MonthTotal::whole]).unit(energyUnit).readOnly(),
        reg(79, "Flow rate").unit(rateUnit).reads(flowRate),
        reg(80, "Last month's volume since the last reset", volume[&Month::previous][&MonthTotal::sinceReset]).unit(volumeUnit).readOnly(),
        reg(81, "Last month's volume", volume[&Month::previous][&MonthTotal::whole]).unit(volumeUnit).readOnly(),
        reg(82, "Last month's energy since the last reset", energy[&Month::previous][&MonthTotal::sinceReset]).unit(energyUnit).readOnly(),
        reg(83, "Last month's energy", energy[&Month::previous][&MonthTotal::whole]).unit(energyUnit).readOnly(),
        reg(84, "Accumulated energy", state[&TubeCalcState::accumulatedEnergy]).unit(energyUnit).readOnly(),
        regs(85, 2, "Contact volume toward the set point", data()[&D::contacts].each()[&ContactState::volume])
            .unit("units row 62").readOnly(),
        reg(TubeRegister::rolloverLimit.index, "Accumulated volume at which it rolls over", config()[&C::rolloverLimit])
            .unit(volumeUnit).readOnly(),
        pulseCount(0, "Pulses of the running log period", &D::logPeriod, &Rolling<LongPeriodTotals>::current),
        pulseCount(1, "Pulses of the last log period", &D::logPeriod, &Rolling<LongPeriodTotals>::previous),
        pulseCount(2, "Pulses of the running contract day", &D::day, &Rolling<LongPeriodTotals>::current),
        pulseCount(3, "Pulses of the last contract day", &D::day, &Rolling<LongPeriodTotals>::previous),
        pulseCount(4, "Pulses of the running calculation period", &D::calcPeriod, &Rolling<PeriodTotals>::current),
        pulseCount(5, "Pulses of the last calculation period", &D::calcPeriod, &Rolling<PeriodTotals>::previous),
        reg(TubeRegister::volumeBeforeReset.index, "Accumulated volume before its last reset or rollover", data()[&D::volumeBeforeReset])
            .unit(volumeUnit).readOnly(),
    };
}

// Rows wrapped in recalculating() hold values that enter the calculation factors, while those with
// logs() only name the event for the change. The high and low limits have neither.
RegisterArray TubeRegisterTables::floats()
{
    using Input = AnalogInputSettings;
    const auto pressure = config()[&C::pressure];
    const auto temperature = config()[&C::temperature];
    const auto density = config()[&C::density];
    // Fb can be set by hand only while the run does not calculate it; otherwise the write is
    // refused, as the two would compete for the same field.
    const auto fbIsManual = [](CtubeApp& run, float) { return !run.config_.calc.calculateFb; };
    // Nothing is stored: the write exists for its entry in the event log. The code is given as
    // both the old and the new value, so writing 12 leaves a marker from 12 to 12.
    const auto logSiteCode = [](CtubeApp& run, float code) { run.LogRegisterChange(E::Marker, code, code); };
    // The three lists together fill registers 0 to 98 except 9 and 10, so a new index has to be
    // checked against all of them. Pressure limits may not be negative, but temperature limits
    // need only be finite, since temperatures below zero are valid.
    return registerArray<float>(TubeArray::Values, "Values, limits and gas", joined({analysisFloats(), totalFloats(), {
        calibrationCheck(TubeRegister::staticPressure.index, "Static pressure; a write records a check", data()[&D::pressure][&PressureInput::asRead],
                         E::PressureCheck).unit(pressureUnit),
        notNegative(reg(TubeRegister::pressureHighLimit.index, "Static pressure high limit", pressure[&Input::highLimit])).unit(pressureUnit),
        notNegative(reg(TubeRegister::pressureLowLimit.index, "Static pressure low limit", pressure[&Input::lowLimit])).unit(pressureUnit),
        calibrationCheck(TubeRegister::temperature.index, "Temperature; a write records a check", data()[&D::temperature][&TemperatureInput::asRead],
                         E::TemperatureCheck).unit(temperatureUnit),
        reg(TubeRegister::fixedTemperature.index, "Fixed temperature", temperature[&Input::fixed]).finite().unit(temperatureUnit).logs(E::FixedTemperature),
        reg(TubeRegister::temperatureHighLimit.index, "Temperature high limit", temperature[&Input::highLimit]).finite().unit(temperatureUnit),
        reg(TubeRegister::temperatureLowLimit.index, "Temperature low limit", temperature[&Input::lowLimit]).finite().unit(temperatureUnit),
        notNegative(reg(7, "Flow rate high limit", config()[&C::rateHighLimit])).unit(rateUnit),
        notNegative(reg(8, "Flow rate low limit", config()[&C::rateLowLimit])).unit(rateUnit),
        recalculating(reg(TubeRegister::fb.index, "Basic orifice factor Fb", calc()[&Calc::fb]).finite().accepts(fbIsManual), E::Fb),
        reg(TubeRegister::fixedCd.index, "Fixed discharge coefficient", calc()[&Calc::fixedCd]).finite().logs(E::FixedCd),
        recalculating(positive(reg(TubeRegister::airCompressibility.index, "Compressibility of air at base conditions", calc()[&Calc::airCompressibility])), E::AirCompressibility),
        reg(TubeRegister::orificeExpansion.index, "Expansion coefficient of the orifice", calc()[&Calc::orificeExpansion]).finite().unit("units row 6").logs(E::OrificeExpansion),
        reg(TubeRegister::pipeExpansion.index, "Expansion coefficient of the pipe", calc()[&Calc::pipeExpansion]).finite().unit("units row 6").logs(E::PipeExpansion),
        notNegative(reg(TubeRegister::barometricPressure.index, "Barometric pressure", calc()[&Calc::barometricPressure])).unit("units row 4").logs(E::BarometricPressure),
        reg(67, "Record a site code").finite().writes(logSiteCode),
        reg(TubeRegister::fixedPressure.index, "Fixed static pressure", pressure[&Input::fixed]).finite().unit(pressureUnit).logs(E::FixedPressure),
        reg(87, "Static pressure kept for a hold", data()[&D::pressure][&PressureInput::held]).unit(pressureUnit).readOnly(),
        reg(88, "Temperature kept for a hold", data()[&D::temperature][&TemperatureInput::held]).unit(temperatureUnit).readOnly(),
        recalculating(notNegative(reg(89, "User's base density", density[&TubeDensitySettings::userBaseDensity])).unit(densityUnit), E::UserBaseDensity),
        notNegative(reg(90, "User's flowing density", density[&TubeDensitySettings::userFlowingDensity])).unit(densityUnit).logs(E::UserFlowingDensity),
    }}));
}

// Indexes 1 and 3 are left out, as they depend on the kind of meter: a differential-pressure run
// has its input at 4.1 and a linear run takes its pulses from 4.3.
RegisterArray TubeRegisterTables::references()
{
    // Contacts are counted from 0 here but from 1 in the register names. The four contact
    // addresses share one event, so the event code alone does not tell which of them changed.
    const auto contacts = config()[&C::contacts];
    return registerArray<RegAddr>(TubeArray::Inputs, "Inputs and outputs", {
        inputSource(reg(MeterInputs::staticPressure.index, "Static pressure input", config()[&C::pressure][&AnalogInputSettings::source]), E::PressureInput, MeterInputs::staticPressure.index),
        inputSource(reg(MeterInputs::temperature.index, "Temperature input", config()[&C::temperature][&AnalogInputSettings::source]), E::TemperatureInput, MeterInputs::temperature.index),
        reg(4, "No-flow input", config()[&C::noFlowInput]).logs(E::NoFlowInput),
        reg(5, "Contact 1 output", contacts[0][&ContactSettings::output]).logs(E::ContactRegister),
        reg(6, "Contact 1 remote input", contacts[0][&ContactSettings::remoteInput]).logs(E::ContactRegister),
        reg(7, "Contact 2 output", contacts[1][&ContactSettings::output]).logs(E::ContactRegister),
        reg(8, "Contact 2 remote input", contacts[1][&ContactSettings::remoteInput]).logs(E::ContactRegister),
        reg(9, "Live density input", config()[&C::density][&TubeDensitySettings::liveInput]).logs(E::DensityInput),
    });
}

RegisterArray TubeRegisterTables::texts()
{
    // The name goes through GetName() and SetName() and not to a field, because a run that is
    // alone answers with the station's name. The description is bound to its field, yet read
    // through GetTubeId() for the same reason, so the text read may differ from the one in the
    // configuration. Registers 1 and 3 are made up at each read and have no write function.
    return registerArray<RegText>(TubeArray::Texts, "Texts", {
        reg(TubeRegister::meterIdentifier.index, "Name; of the only run, the station's").reads(&CtubeApp::GetName)
            .writes([](CtubeApp& run, std::string name) { run.SetName(name); }),
        reg(1, "Time of the last live analysis").reads([](CtubeApp& run) { return formatDateTime(run.data_.lastAnalysisTaken); }),
        reg(2, "Description; of the only run, the location", config()[&C::identifier]).reads(&CtubeApp::GetTubeId),
        reg(3, "Folder of the trends").reads(&CtubeApp::ChartFolder),
    });
}
// clang-format on

} // namespace qd
