/*
 * Builds the table through which a host reads and writes a liquid meter run: settings, last
 * results, totals, flow rates, serial numbers and input addresses. A row ties an index to a path
 * of members or to a small function that takes the run, so the table holds no run of its own and
 * can be shared. A write passes through the checks, adjustments and follow-up steps chained on its
 * row; the density rows use these to limit an entry and to keep units row 70 in step with how the
 * density is entered. The finished map is layered on that of Caga7App and built at the first call
 * of Registers().
 */
#include "framework/Registers.h"
#include "measurement/MeterResults.h"
#include "measurement/equations/LiquidNumbers.h"
#include "sumeters/KFactorRegisters.h"
#include "sumeters/SuRegisterRows.h"
#include "sumeters/liquid/SuLiquidApp.h"
#include "sumeters/liquid/SuLiquidEvents.h"

#include <cmath>

namespace qd {
namespace {

namespace E = LiquidEventCode;

/// The densities that the correction of each product accepts, in kg/m3.
Extremes densityRange(u8 product)
{
    // Each pair is the minimum, then the maximum. Code 6 has no case of its own, so it takes the
    // default of 200 to 1220, as does a code outside 0 to 8. Codes 1 to 4 share one range, so
    // going from 2 to 3 moves no limit.
    switch (product) {
    case 0: return {470.5f, 1201.8f};
    case 1:
    case 2:
    case 3:
    case 4: return {470.4f, 1209.5f};
    case 5: return {714.3f, 1208.3f};
    case 7: return {952.6f, 999.97f};
    case 8: return {209.7f, 739.2f};
    default: return {200.0f, 1220.0f};
    }
}

/// Of the 128 rows of its units table, those that the class uses and hosts exchange in array 26.
constexpr u16 classRowCount = 72;

// NaN and both infinities fail the first test. Zero passes, and so does negative zero, because
// -0.0 >= 0 is true.
bool finiteAndNotNegative(float value)
{
    return std::isfinite(value) && value >= 0;
}

} // namespace

// Everything here is static: the methods run while the map is built, when there is no run to look
// at. What depends on a run's present state therefore has to sit inside a lambda taking Run&,
// which is called later, on access. A value read directly in one of these methods would be frozen
// into the map for every run.
struct SuLiquidRegisterTables : SuRegisterRows<Caga7App> {
    using Run = CsuAga7LiqApp;
    using L = LiquidOptions;
    using C = LiquidCorrectionState;
    using R = LiquidResultBlock;
    using A = LiquidAmounts;

    // These four helpers give the starting points of the member paths used in the tables. A path
    // begins at a member of the run and is narrowed with [], so liquid()[&L::swType] names a field
    // inside the settings without touching any run.
    static Place<LiquidSettings> settings() { return place(&Run::su_); }
    static Place<L> liquid() { return settings()[&LiquidSettings::liquid]; }
    static Place<C> correction() { return place(&Run::state_)[&LiquidCalcState::correction]; }
    static Place<R> results() { return place(&Run::results_); }

    /// Within the densities of the product in force, compared in kg/m3, and given back in the units of entry.
    static float liquidDensity(Run& run, float entered)
    {
        // The limits follow the product code stored at the moment of entry, so the same number can
        // be kept for one product and limited for another.
        const Extremes range = densityRange(run.Liquid().liquidType);
        const double kgPerM3 = run.DensityToKgPerM3(entered);
        // Comparing in kg/m3 matters because API gravity falls as density rises; limits compared
        // in that unit would be the wrong way round. For product 7, an entry worth 1100 kg/m3
        // exceeds 999.97, so 999.97 is converted to the units of row 70 and stored in its place.
        // NaN would fail both comparisons and come back unchanged, which is why register 42
        // refuses it before this adjustment.
        if (kgPerM3 > range.max)
            return run.DensityInRow(range.max, Run::inputDensityRow);
        if (kgPerM3 < range.min)
            return run.DensityInRow(range.min, Run::inputDensityRow);
        // An entry inside the range goes back untouched rather than through two conversions, so
        // the host reads the very number it wrote, with no rounding in the last digits.
        return entered;
    }

    // Brings units row 70, the units of the entered density, in line with an entry code. Both the
    // write of byte register 13 and that of value register 42 end here, so the two can arrive in
    // either order.
    static void enterDensityAs(Run& run, u8 enteredAs)
    {
        const u8 code = inputDensityCodeOf(enteredAs);
        // Nothing happens when the run has no row 70 or when the row already carries this unit.
        // The second case is the usual one after a density entry, and leaving early spares a write
        // of the units file and keeps the stored density from being converted again.
        if (!run.HasUnitsRow(70) || run.GetUnitsRow(70).unitCode == code)
            return;
        // The entered density goes on meaning what it meant: 946.9 kg/m3 becomes 0.9469 g/cc, not 946.9 g/cc.
        const UnitsRow before = run.GetUnitsRow(70);
        // The old row was copied by value above because this edit overwrites its code.
        // FollowUnitsRow needs the old units to know what the stored numbers meant, and can only
        // be called once the new code is in place.
        run.EditUnitsRow(70, [code](UnitsRow& row) { row.unitCode = code; });
        run.FollowUnitsRow(Run::inputDensityRow, before);
        run.SaveUnitsFile(false);
        // Comes last so that the factors are worked out from the row as it now stands; until this
        // call they still belong to the old unit.
        run.UpdateUnitFactors();
    }

    // Makes the row of a one-byte option, with the event for its changes. It adds no check on the
    // value, so a caller whose codes are limited has to chain accepts() or within() itself, as
    // rows 2, 12, 13, 17 and 18 of bytes() do.
    static RegisterRow setting(u32 index, std::string name, u8 L::*field, TubeEvent event)
    {
        return reg(index, std::move(name), liquid()[field]).logs(event);
    }

    // Makes the row of a float setting that may have either sign. Only NaN and the infinities are
    // refused here; a narrower range is chained by the caller, as with clampedTo(0, 100) on the
    // sediment and water percentage.
    static RegisterRow number(u32 index, std::string name, float L::*field, TubeEvent event)
    {
        return reg(index, std::move(name), liquid()[field]).logs(event).accepts([](Run&, float value) {
            return std::isfinite(value);
        });
    }

    /// A negative value is taken and ignored; one that is no number is refused.
    static RegisterRow notNegativeNumber(u32 index, std::string name, float L::*field, TubeEvent event)
    {
        // NaN >= 0 is false as well, so the second test alone could not tell NaN from a negative
        // number. The separate first test is what lets the two be answered differently, and it has
        // to stay ahead of the other.
        return reg(index, std::move(name), liquid()[field])
            .logs(event)
            .accepts([](Run&, float value) { return !std::isnan(value); })
            .accepts([](Run&, float value) { return value >= 0; });
    }

    // clang-format off
    static RegisterArray bytes()
    {
        // Rows made with shown() report the last calculation, the others are settings. Rows 2, 12
        // and 13 test the code before it is stored. Row 12 then resets the pulse unit rows, since
        // a pulse can stand for volume or for mass, and row 13 passes the new code to
        // enterDensityAs. Rows 17 and 18 are limited to 0 to 0, so they take no value but 0 and
        // the base conditions cannot be chosen away from the ones they name.
        return registerArray<u8>(35, "Liquid settings", {
            setting(0, "Heating Value Method: 1 by mass", &L::heatingValueByMass, TubeEvent::HeatingValueBasis),
            shown(1, "Heating value method of the last calculation", results()[&R::heatingValueByMass]),
            setting(2, "Liquid Type: 0 crude, 1 fuel oil, 2 jet, 3 diesel, 4 gasoline, 5 lube, 6 special, 7 water, 8 NGL", &L::liquidType, E::liquidType)
                .accepts([](Run&, u8 code) { return isLiquidProductCode(code); }),
            setting(3, "Density Type: 0 measured, 1 entered", &L::densityType, E::densityType),
            setting(4, "Alpha60: 0 entered, 1 calculated", &L::alpha60Type, E::alpha60Type),
            setting(5, "Kept for the host", &L::reported274, E::hostByte274),
            setting(6, "Entered density at: 0 base, 1 flowing conditions", &L::userDensityType, E::densityAtFlowing),
            setting(7, "CTL: 0 entered, 1 calculated", &L::ctlType, E::ctlType),
            setting(8, "CPL: 0 entered, 1 calculated", &L::cplType, E::cplType),
            reg(9, "Kept for the host", liquid()[&L::reported279]),
            setting(10, "CTL enters the combined factor", &L::useCtl, E::useCtl),
            setting(11, "CPL enters the combined factor", &L::useCpl, E::useCpl),
            setting(12, "Flow Input Type: 0 pulses of volume, 1 of mass, 2 volume rate, 3 mass rate", &L::flowInputType, E::flowInputType)
                .accepts([](Run&, u8 code) { return isLiquidFlowInputCode(code); })
                .then(&Run::SetPulseUnitRows),
            setting(13, "Density entered as: 0 kg/m3, 1 g/cc, 99 lbm/ft3, 100 relative density, 101 API gravity", &L::densityEnteredAs, E::densityEnteredAs)
                .accepts([](Run&, u8 code) { return isDensityEntry(code); })
                .then([](Run& run) { enterDensityAs(run, run.Liquid().densityEnteredAs); }),
            shown(14, "Status of the last calculation", correction()[&C::status]),
            shown(15, "Density Iteration: 1 not converged", correction()[&C::densityIteration]),
            shown(16, "Volume Correction Error Code: 1 density out of range, 2 missing alpha60", correction()[&C::volCorrErrorCode]),
            setting(17, "Base Pressure: 0 one atmosphere", &L::basePressureSelect, E::basePressure).within(0, 0),
            setting(18, "Base Temperature: 0 60 deg F", &L::baseTemperatureSelect, E::baseTemperature).within(0, 0),
            setting(19, "Sediment and Water Type: 0 measured, 1 entered", &L::swType, E::swType),
            setting(20, "Keep an input beyond a limit of the standard", &L::keepOutOfRange, E::keepOutOfRange),
        }).saves();
    }

    // NOLINTNEXTLINE(readability-function-size): a table of rows, one a register or field, read as a table
    static RegisterArray values()
    {
        // The pair gives the number of this array and the index where the error limits start in
        // it. The same constant therefore places the whole array, and moving it moves every row of
        // values(), not just the limits.
        const auto [array, firstLimit] = CsuAga7LiqApp::firstErrorLimit;
        const auto last = results()[&R::lastPeriod];
        const auto accumulated = results()[&R::accumulated];
        const auto today = results()[&R::today];
        const auto yesterday = results()[&R::yesterday];
        const auto base = data()[&TubeData::calc];
        // Makes five rows in a fixed order from `first` on: with first = 52 they are 52 to 56. The
        // calls below start at 47, 52 and 57, so the blocks touch and end at 61, right before the
        // rates at 62; a sixth row would run into the next block. Indicated volume has its own
        // units, hence the swap of units row 18 for row 23 in the first row only.
        const auto volumes = [](const Place<A>& totals, u32 first, const std::string& when, const std::string& unit) {
            return std::vector<RegisterRow>{
                shown(first, when + " indicated volume", totals[&A::indicated], unit == "units row 18" ? "units row 23" : unit),
                shown(first + 1, when + " indicated standard volume", totals[&A::indicatedStandard], unit),
                shown(first + 2, when + " gross standard volume", totals[&A::grossStandard], unit),
                shown(first + 3, when + " net standard volume", totals[&A::netStandard], unit),
                shown(first + 4, when + " sediment and water volume", totals[&A::sw], unit),
            };
        };
        // `i` picks the entry of rates, in the order indicated, indicated standard, gross, net,
        // sediment and water. The indicated rate is scaled by another method and labelled with
        // another units row than the rest, so the flag has to be true for entry 0 alone. Both are
        // captured by value because the reader is called long after this lambda has returned.
        const auto rate = [](u32 index, std::string name, size_t i, bool indicated) {
            return reg(index, std::move(name)).reads([i, indicated](Run& run) {
                const auto value = static_cast<float>(run.results_.rates[i]);
                return indicated ? run.ReadRateRegisterB(value) : run.ReadRateRegister(value);
            }).unit(indicated ? "units row 25" : "units row 20");
        };
        // Indexes 47 to 61 are left out here because the volume blocks fill them. Row 11 holds the
        // square at zero or above before taking the root, so a negative one would read 0 and not
        // NaN. A write to row 42 must be finite, is limited by liquidDensity, then has units row
        // 70 settled, and only after that is the converted density of row 21 worked out, so that
        // it rests on the final number and units.
        const std::vector<RegisterRow> own{
            shown(0, "Last Calculated Mass", results()[&R::mass], "units row 11"),
            shown(1, "Last Calculated Energy", results()[&R::energy], "units row 26"),
            shown(2, "Recalculation factor", results()[&R::recalcFactor]),
            shown(3, "Fpv squared", results()[&R::fpvSquared]),
            shown(4, "Base Density", results()[&R::baseDensityOut], "units row 71"),
            shown(5, "Flowing Density", results()[&R::flowingDensityOut], "units row 71"),
            reg(6, "Mass Flow Rate").reads(&Run::CalcMassFlowRate).unit("units row 15"),
            shown(7, "Today's Mass", today[&A::mass], "units row 13"),
            shown(8, "Yesterday's Mass", yesterday[&A::mass], "units row 13"),
            shown(9, "Accumulated Mass", accumulated[&A::mass], "units row 13"),
            reg(10, "The pulse input's value now").reads([](Run& run) { return regFloat(run.settings_.pulseSource); }),
            reg(11, "Supercompressibility").reads([](Run& run) { return std::sqrt(std::max(run.results_.fpvSquared, 0.0f)); }),
            shown(16, "Volume of the last daily record", base[&TubeCalcState::lastRecordVolume], "units row 17"),
            shown(17, "Indicated volume of the last daily record", base[&TubeCalcState::lastRecordUncorrectedVolume], "units row 22"),
            shown(18, "Energy of the last daily record", results()[&R::lastDayEnergy], "units row 27"),
            shown(19, "Mass of the last daily record", results()[&R::lastDayMass], "units row 12"),
            number(20, "Equilibrium Vapor Pressure", &L::equilibriumVaporPressure, E::vaporPressure).unit("units row 2"),
            shown(21, "Converted Density in User Unit", liquid()[&L::userDensityConverted], "units row 71"),
            notNegativeNumber(22, "User Entered Thermal Expansion Factor (Alpha60)", &L::userAlpha60, E::enteredAlpha60).unit("units row 6"),
            number(23, "Sediment and Water Percentage", &L::userSwPercent, E::swPercent).clampedTo(0, 100).unit("%"),
            notNegativeNumber(24, "User Entered Temp Correction Factor (Ctl)", &L::userCtl, E::enteredCtl),
            notNegativeNumber(25, "User Entered Pressure Correction Factor (Cpl)", &L::userCpl, E::enteredCpl),
            shown(26, "Last Calculated Indicated Volume", last[&A::indicated], "units row 21"),
            shown(27, "Last Calculated Indicated Standard Volume", last[&A::indicatedStandard], "units row 16"),
            shown(28, "Last Calculated Gross Standard Volume", last[&A::grossStandard], "units row 16"),
            shown(29, "Last Calculated Net Standard Volume", last[&A::netStandard], "units row 16"),
            shown(30, "Last Calculated Sediment & Water Volume", last[&A::sw], "units row 16"),
            shown(31, "Sediment and Water Correction Factor", results()[&R::swFactor]),
            reg(32, "Meter Factor", liquid()[&L::userMeterCorrectionFactor]).logs(E::meterFactor)
                .accepts([](Run&, float value) { return finiteAndNotNegative(value); }),
            shown(33, "Temperature Correction Factor (Ctl)", correction()[&C::ctl]),
            shown(34, "Pressure Correction Factor (Cpl)", correction()[&C::cpl]),
            shown(35, "Combined T and P Factor (Ctpl)", correction()[&C::ctpl]),
            shown(36, "Compressibility Factor (Fp)", correction()[&C::fp]),
            shown(37, "Thermal Expansion Factor", correction()[&C::alpha60], "per deg F"),
            shown(38, "Temperature at 1968 Standard (Tf68)", correction()[&C::temperature68], "deg F"),
            shown(39, "Temperature at 1990 Standard (Tf90)", correction()[&C::temperature90], "deg F"),
            shown(40, "Base Pressure", correction()[&C::basePressure], "psia"),
            shown(41, "Base Temperature", correction()[&C::baseTemperature], "deg F"),
            reg(42, "Raw User Entered Density/Gravity", liquid()[&L::userDensity]).logs(E::enteredDensity).unit("units row 70")
                .accepts([](Run&, float value) { return std::isfinite(value); })
                .adjusts(liquidDensity)
                .then([](Run& run) { enterDensityAs(run, run.Liquid().densityEnteredAs); run.Liquid().userDensityConverted = run.DensityInRow(run.DensityToKgPerM3(run.Liquid().userDensity), Run::outputDensityRow); }),
            number(43, "Pipe Diameter (ID)", &L::pipeDiameter, E::pipeDiameter).unit("units row 1"),
            rate(62, "Indicated Flow Rate", 0, true),
            rate(63, "Indicated Standard Flow Rate", 1, false),
            rate(64, "Gross Standard Flow Rate", 2, false),
            rate(LiquidResults::pulsedFlowRate.index, "Net Standard Flow Rate", 3, false),
            rate(66, "Sediment & Water Flow Rate", 4, false),
            shown(67, "Equilibrium vapour pressure of the last calculation", correction()[&C::vaporPressureCopy], "units row 2"),
            shown(68, "Meter factor in use", correction()[&C::meterCorrectionFactor]),
            shown(69, "Pipe Diameter (ID) of the last calculation", correction()[&C::pipeDiameterCopy], "units row 1"),
            notNegativeNumber(70, "Gross Flow Rate High Limit", &L::grossFlowRateHighLimit, TubeEvent::None).unit("units row 20"),
            notNegativeNumber(71, "Gross Flow Rate Low Limit", &L::grossFlowRateLowLimit, TubeEvent::None).unit("units row 20"),
            notNegativeNumber(72, "Period Mass High Limit", &L::periodMassHighLimit, TubeEvent::None).unit("units row 11"),
            notNegativeNumber(73, "Period Mass Low Limit", &L::periodMassLowLimit, TubeEvent::None).unit("units row 11"),
            shown(74, "Static pressure of the NGL compressibility", correction()[&C::staticPsia], "psia"),
            shown(75, "Vapour pressure of the NGL compressibility", correction()[&C::vaporPressurePsi], "psia"),
            shown(76, "NGL compressibility term A", correction()[&C::ngl][&StoredNglState::compressA]),
            shown(77, "NGL compressibility term B", correction()[&C::ngl][&StoredNglState::compressB]),
            reg(78, "Flowing pressure, gauge when register 0.64 says so").reads([](Run& run) {
                // The gauge offset comes off only when gauge pressure is selected; otherwise the
                // stored value is given as it is. With an offset of 14.7, a stored 114.7 reads as
                // 100.0 in the first case and 114.7 in the second.
                const float pressure = run.data_.pressure.value;
                return run.config_.calc.logGaugePressure ? pressure - run.GaugeOffset() : pressure;
            }).unit("units row 2"),
            reg(79, "Scale of the measured density", liquid()[&L::densityInputScale]).logs(E::densityInputScale)
                .accepts([](Run&, float value) { return std::isfinite(value); }),
            reg(80, "Density used, log-period average").reads([](Run& run) { return run.volume_.logSet.value(LiquidAverageSet::DensityUsed); }),
            reg(81, "Pressure used, log-period average").reads([](Run& run) { return run.volume_.logSet.value(LiquidAverageSet::PressureUsed); }),
            reg(82, "Temperature used, log-period average").reads([](Run& run) { return run.volume_.logSet.value(LiquidAverageSet::TemperatureUsed); }),
        };
        // The groups are joined into one array, so their indexes must not overlap, and saves()
        // covers the settings and the results alike.
        return registerArray<float>(array, "Liquid values and settings", joined({
            own,
            errorLimits(firstLimit, liquid()[&L::pressureErrorLimits], liquid()[&L::temperatureErrorLimits]),
            volumes(accumulated, 47, "Accumulated", "units row 18"),
            volumes(today, 52, "Today's", "units row 18"),
            volumes(yesterday, 57, "Yesterday's", "units row 18"),
        })).saves();
    }

    // Repeats many results of values() without narrowing them to float. A float has 24 bits of
    // precision, so from 16,777,216 on it can no longer show a step of 1, which matters for an
    // accumulated total. The indexes differ from those of values(): accumulated mass is 9 there
    // and 4 here. No row takes a setting, and the array is not marked with saves().
    static RegisterArray doubles()
    {
        const auto last = results()[&R::lastPeriod];
        const auto accumulated = results()[&R::accumulated];
        const auto today = results()[&R::today];
        const auto yesterday = results()[&R::yesterday];
        const auto base = data()[&TubeData::calc];
        // Scales the stored rate in double precision by the factor itself, where values() goes
        // through a float first. As there, entry 0 needs the indicated factor and the other four
        // the common one.
        const auto rate = [](u32 index, size_t i, bool indicated) {
            return reg(index, "Rate").reads([i, indicated](Run& run) {
                const double value = run.results_.rates[i];
                return value * (indicated ? run.liquidFactors_.indicatedRateToShown.scale : run.factors_.rateToShown.scale);
            });
        };
        // Rows 34 to 38 hold the same five rates, in the same order, as rows 62 to 66 of values().
        // The two densities are turned from the output units into kg/m3 at each read, so their
        // meaning stays the same when a host picks another density unit.
        return registerArray<double>(51, "Liquid amounts in double precision", {
            shown(0, "Last Calculated Mass", results()[&R::mass]),
            shown(1, "Last Calculated Energy", results()[&R::energy]),
            shown(2, "Today's Mass", today[&A::mass]),
            shown(3, "Yesterday's Mass", yesterday[&A::mass]),
            shown(4, "Accumulated Mass", accumulated[&A::mass]),
            shown(5, "Volume of the last daily record", base[&TubeCalcState::lastRecordVolume]),
            shown(6, "Indicated volume of the last daily record", base[&TubeCalcState::lastRecordUncorrectedVolume]),
            shown(7, "Energy of the last daily record", results()[&R::lastDayEnergy]),
            shown(8, "Mass of the last daily record", results()[&R::lastDayMass]),
            shown(9, "Indicated volume", last[&A::indicated]),
            shown(10, "Indicated standard volume", last[&A::indicatedStandard]),
            shown(11, "Gross standard volume", last[&A::grossStandard]),
            shown(12, "Net standard volume", last[&A::netStandard]),
            shown(13, "S&W volume", last[&A::sw]),
            shown(14, "S&W factor", results()[&R::swFactor]),
            shown(15, "CTL", correction()[&C::ctl]),
            shown(16, "CPL", correction()[&C::cpl]),
            shown(17, "CTPL", correction()[&C::ctpl]),
            shown(18, "Fp", correction()[&C::fp]),
            shown(19, "Alpha60", correction()[&C::alpha60]),
            shown(20, "Accumulated net standard volume", accumulated[&A::netStandard]),
            shown(21, "Accumulated S&W volume", accumulated[&A::sw]),
            shown(22, "Today's indicated volume", today[&A::indicated]),
            shown(23, "Today's indicated standard volume", today[&A::indicatedStandard]),
            shown(24, "Today's gross standard volume", today[&A::grossStandard]),
            shown(25, "Today's net standard volume", today[&A::netStandard]),
            shown(26, "Today's S&W volume", today[&A::sw]),
            shown(27, "Yesterday's indicated volume", yesterday[&A::indicated]),
            shown(28, "Yesterday's indicated standard volume", yesterday[&A::indicatedStandard]),
            shown(29, "Yesterday's gross standard volume", yesterday[&A::grossStandard]),
            shown(30, "Yesterday's net standard volume", yesterday[&A::netStandard]),
            shown(31, "Yesterday's S&W volume", yesterday[&A::sw]),
            shown(32, "NGL compressibility term A", correction()[&C::ngl][&StoredNglState::compressA]),
            shown(33, "NGL compressibility term B", correction()[&C::ngl][&StoredNglState::compressB]),
            rate(34, 0, true), rate(35, 1, false), rate(36, 2, false), rate(37, 3, false), rate(38, 4, false),
            reg(39, "Base density, kg/m3").reads([](Run& run) { return run.DensityToKgPerM3(run.results_.baseDensityOut, Run::outputDensityRow); }),
            reg(40, "Flowing density, kg/m3").reads([](Run& run) { return run.DensityToKgPerM3(run.results_.flowingDensityOut, Run::outputDensityRow); }),
            shown(41, "Tf68", correction()[&C::temperature68]),
            shown(42, "Tf90", correction()[&C::temperature90]),
        });
    }

    static RegisterArray inputs()
    {
        using enum TubeEvent;
        // A row here stores the address of a register, not a measured number. The rate rows name
        // the units row in which the value is expected, 24 for volume and 14 for mass.
        return registerArray<RegAddr>(39, "Liquid inputs", {
            reg(0, "Liquid Density Input", liquid()[&L::densityInput]).logs(DensityInput),
            reg(1, "Volume Flow Rate Input, in units row 24", liquid()[&L::volumeFlowRateInput]).logs(E::volumeRateInput),
            reg(2, "Mass Flow Rate Input, in units row 14", liquid()[&L::massFlowRateInput]).logs(E::massRateInput),
            reg(3, "Sediment and Water Input", liquid()[&L::swInput]).logs(E::swInput),
        }).saves();
    }

    // Makes a text row over a fixed field of 24 bytes, which holds at most 23 characters and a
    // closing zero. Reading and writing are spelled out because the caller's buffer may be shorter
    // or longer than the field.
    static RegisterRow serial(u32 index, std::string name, char (L::*field)[24], TubeEvent event)
    {
        return reg(index, std::move(name)).readsBytes([field](Run& run, Bytes to) {
            const char* text = run.Liquid().*field;
            // Copies no more than the smaller of buffer and field: a buffer of 10 bytes gets 10,
            // one of 40 gets 24, and the count returned says which.
            const size_t length = std::min(to.size(), std::size_t{24});
            std::copy_n(reinterpret_cast<const u8*>(text), length, to.begin());
            // With all 24 bytes copied, the last is forced to zero, so the text ends even if the
            // stored field has no closing zero.
            if (length == 24)
                to[23] = 0;
            return static_cast<u32>(length);
        }).writesBytes([field, event](Run& run, ConstBytes from) -> u32 {
            // A reference to the array rather than a pointer keeps its length of 24 in the type,
            // which std::begin and std::end need below.
            char (&stored)[24] = run.Liquid().*field;
            // The buffer starts as zeros and takes at most 23 bytes, so the last one stays zero.
            // The zeros also wipe the tail of a longer serial: writing "AB1" over "XY98765" leaves
            // "AB1" and not "AB18765".
            char text[24]{};
            std::copy_n(from.begin(), std::min(from.size(), std::size_t{23}), reinterpret_cast<u8*>(text));
            // All 24 bytes are compared, padding included. Writing the same serial again changes
            // nothing and logs no event, so a host may repeat a write without filling the event
            // log.
            if (!std::equal(std::begin(text), std::end(text), std::begin(stored))) {
                std::copy(std::begin(text), std::end(text), std::begin(stored));
                run.LogRegisterChange(event);
            }
            // The whole field counts as written whatever the length that came in, because the rest
            // of it was padded with zeros.
            return 24;
        });
    }

    static RegisterArray serials()
    {
        return registerArray<RegText>(50, "Meter serial numbers", {
            serial(0, "Meter Body Serial Number", &L::meterBodySerialNumber, E::meterBodySerial),
            serial(1, "Meter Internals Serial Number", &L::meterInternalsSerialNumber, E::meterInternalsSerial),
        }).saves();
    }

    /// The base conditions of a liquid are fixed.
    static RegisterArray baseConditions()
    {
        // Agrees with rows 17 and 18 of bytes(), which accept just the code for one atmosphere and
        // the code for 60 deg F. Letting a host write here would allow the two to contradict each
        // other.
        return registerArray<float>(7, "Base conditions", {
            reg(15, "Base pressure", calc()[&TubeCalcSettings::basePressure]).readOnly().unit("units row 2"),
            reg(16, "Base temperature", calc()[&TubeCalcSettings::baseTemperature]).readOnly().unit("units row 5"),
        }).extending();
    }
    // clang-format on

    static RegisterMap map(const RegisterMap& base)
    {
        // Puts the map together in layers: the common rows over the base map, the K-factor arrays
        // over those, and the liquid arrays last.
        constexpr u32 savedBytes = 1;
        const auto single = place(&Run::settings_)[&Aga7MeterSettings::kFactor];
        // The K-factor arrays know only CtubeApp, so their callback casts down to the liquid
        // class. The cast is unchecked and holds just as long as this map is used with runs of
        // CsuAga7LiqApp. Like a change of flow input type, a change of K-factor has to set the
        // pulse unit rows again.
        const RegisterMap withTable(
            commonMap(base, savedBytes, suRecordArrays(4, sizeof(TubeLogRecord), sizeof(TubeDailyRecord))),
            kFactorArrays(settings()[&LiquidSettings::kFactors], single,
                          [](CtubeApp& run) { static_cast<Run&>(run).SetPulseUnitRows(); }));
        // The units block is given the 72 rows that this class uses, the same number that the
        // descriptor's name promises. Arrays 34, 214 and 234 are entered with no rows.
        return RegisterMap(
            withTable,
            {cSuBaseApp::UnitsBlockArray(classRowCount),
             registerColumn<SuArchiveDescriptor>(
                 TubeArray::ArchiveDescriptor, anyReg("Archive descriptor; a request from version 5 on has all 72 rows")
                                                   .readsBytes(&Run::ReadLiquidDescriptor))
                 .sizedBy([](Run&) { return 549u; }),
             registerArray<RegText>(34, "Reserved", {}), baseConditions(), bytes(), values(), linearUnitLabels(37),
             registerArray<u32>(38, "Ticket",
                                {reg(0, "Ticket Number", liquid()[&L::ticketNumber]).logs(E::ticketNumber)})
                 .saves(),
             inputs(), serials(), doubles(), registerArray<float>(214, "Reserved", {}),
             registerArray<float>(234, "Reserved", {})});
    }
};

const RegisterMap& CsuAga7LiqApp::Registers() const
{
    // Built once, at the first call, and then shared by all runs of this class; C++ guards the
    // initialization of a local static against concurrent first calls. The qualified name matters:
    // a plain Registers() would call this same method again while the static is still being built.
    static const RegisterMap map = SuLiquidRegisterTables::map(Caga7App::Registers());
    return map;
}

} // namespace qd
