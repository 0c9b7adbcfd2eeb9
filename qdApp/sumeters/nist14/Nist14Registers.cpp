/*
 * Adds the NIST14 registers to those of every differential-pressure run, as arrays 0, 31, 32 and
 * 34. Most rows are bound to members of the run's settings and period results; the queue's figures
 * go through small read and write functions. The rows are built once for all runs, so each reaches
 * its data through the run handed to it. `CsuNist14App` names the struct a friend, which opens its
 * private blocks and queue to the rows.
 */
#include "sumeters/nist14/Nist14Registers.h"
#include "sumeters/SuRegisterRows.h"
#include "sumeters/nist14/SuNist14App.h"

namespace qd {

struct Nist14RegisterTables : SuRegisterRows<Caga3App> {
    using Run = CsuNist14App;
    using Property = Nist14Results::Property;

    static constexpr TubeEvent columnEvent{663};
    // The code for bit 0; the code for bit 1 is the next one, 665, as `writeOptions` adds the
    // bit's number.
    static constexpr TubeEvent firstOptionEvent{664};

    static Place<Nist14Settings> nist() { return place(&Run::nist_); }
    static Place<Nist14PeriodResults> results() { return place(&Run::nistResults_); }

    /// The methods of the run's fluid and its compressibility alone. Either write asks for new base properties.
    static RegisterArray methods()
    {
        using Calc = TubeCalcSettings;
        // clang-format off
        return registerArray<u8>(0, "Selections", {
            reg(TubeRegister::calcMethod.index, "Calculation method: 16 or 18 on gas, 17 on liquid", calc()[&Calc::method])
                .accepts([](Run& run, CalcMethod method) { return run.Calculates(method); })
                .writes(&Run::WriteCalcMethod),
            recalculating(reg(TubeRegister::fpvMethod.index, "Compressibility method: 15, the property engine", calc()[&Calc::fpvMethod])
                .accepts([](Run&, FpvMethod method) { return method == FpvMethod::Nist14; }), TubeEvent::FpvMethod),
        }).extending();
        // clang-format on
    }

    /// Each bit that changes is recorded under its own code.
    static void writeOptions(Run& run, u8 bits)
    {
        // The old word has to be read before it is replaced, because the log needs both states. A
        // write of 2 over 1 changes both bits: 664 is recorded as 1 to 0 and 665 as 0 to 1.
        const u8 old = run.nist_.options.word;
        run.nist_.options = Flags<Nist14Option>::fromWord(bits);
        for (u8 bit = 0; bit < 2; ++bit)
            if (const u8 mask = 1u << bit; (old ^ bits) & mask)
                run.LogRegisterChange(TubeEvent{static_cast<u16>(static_cast<u16>(firstOptionEvent) + bit)},
                                      u8((old & mask) != 0), u8((bits & mask) != 0));
    }

    // The bounds on the column keep it to the three values that `columnOf` can select. The options
    // need no recalculation of the base properties, since `ChooseTransportValues` reads them in
    // each period.
    static RegisterArray options()
    {
        // clang-format off
        return registerArray<u8>(31, "Selections", {
            recalculating(reg(Nist14Register::column.index, "Nist Column: 0 whole fluid, 1 liquid, 2 vapour", nist()[&Nist14Settings::column])
                .within(0, nist14ColumnCount - 1), columnEvent),
            reg(Nist14Register::propertyOptions.index, "Fixed or Nist for cp/cv and vsic (bit 0), Fixed or Last Good on Error (bit 1)",
                nist()[&Nist14Settings::options]).writes(&writeOptions),
        }).extending();
        // clang-format on
    }

    /// The twelve properties, each of the whole fluid, the liquid and the vapour.
    static std::vector<RegisterRow> propertyTable(u32 first, Nist14PropertyBlock Nist14PeriodResults::*block,
                                                  const std::string& conditions)
    {
        using R = Nist14Results;
        // clang-format off
        const std::pair<Property R::*, const char*> properties[] = {
            {&R::phaseFraction, "phase fraction"},
            {&R::molarMass, "molar mass, g/mol"},
            {&R::compressibility, "compressibility Z"},
            {&R::density, "molar density, mol/dm3"},
            {&R::enthalpy, "enthalpy, kJ/mol"},
            {&R::entropy, "entropy, J/(mol K)"},
            {&R::heatCapacity, "Cp, J/(mol K)"},
            {&R::heatCapacityRatio, "Cp/Cv"},
            {&R::speedOfSound, "speed of sound, m/s"},
            {&R::jouleThomson, "Joule-Thomson coefficient, K/bar"},
            {&R::viscosity, "viscosity, micropoise"},
            {&R::thermalConductivity, "thermal conductivity, mW/(m K)"},
        };
        // clang-format on
        const std::pair<double Property::*, const char*> columns[] = {
            {&Property::total, "whole fluid"}, {&Property::liquid, "liquid"}, {&Property::vapour, "vapour"}};

        // The register number is the first one plus three times the property's position plus the
        // column's, both counted from 0. Density is at position 3 and vapour at 2, so the flowing
        // vapour density is 32.(24 + 9 + 2) = 32.35. Moving an entry in either list therefore
        // changes the register numbers that hosts use.
        std::vector<RegisterRow> rows;
        u32 index = first;
        for (const auto& [property, name] : properties)
            for (const auto& [column, columnName] : columns)
                rows.push_back(reg(index++, conditions + " " + name + ", " + columnName,
                                   results()[block][&Nist14PropertyBlock::results][property][column])
                                   .readOnly());
        return rows;
    }

    static RegisterArray values()
    {
        // The parts are joined in rising order of register number: the flowing table fills 24 to
        // 59, the month masses start at 60, and the base table fills 64 to 99.
        return registerArray<float>(
                   32, "Further settings, masses and properties",
                   joined({propertyTable(Nist14Register::flowingProperties.index, &Nist14PeriodResults::flowing,
                                         "Flowing"),
                           monthMasses(60, "units row 60"),
                           propertyTable(Nist14Register::baseProperties.index, &Nist14PeriodResults::base, "Base")}))
            .extending();
    }

    // The figures are atomics, so reading or restarting one needs neither the queue's mutex nor a
    // pause in measuring. A maximum grows again from whatever was written: after a 0, a second
    // that took 12 ms sets it to 12, whereas after a 50 it would stay at 50.
    static RegisterRow statistic(u32 index, std::string name, std::atomic<u32> Nist14Queue::*figure)
    {
        return reg(index, std::move(name))
            .reads([figure](Run& run) { return (run.queue_.*figure).load(); })
            .writes([figure](Run& run, u32 value) { run.queue_.*figure = value; });
    }

    static RegisterArray statistics()
    {
        // Both status rows differ only in the block, so the path to the member is written once.
        const auto status = [](Nist14PropertyBlock Nist14PeriodResults::*block) {
            return results()[block][&Nist14PropertyBlock::status];
        };
        // clang-format off
        return registerArray<u32>(34, "Queue, thread and engine", {
            reg(Nist14Register::baseStatus.index, "Engine status at base conditions", status(&Nist14PeriodResults::base)).readOnly(),
            reg(Nist14Register::flowingStatus.index, "Engine status at flowing conditions", status(&Nist14PeriodResults::flowing)).readOnly(),
            reg(Nist14Register::queueDepth.index, "Seconds waiting").reads([](Run& run) { return run.queue_.depth(); }),
            statistic(3, "Most seconds waiting; 0 restarts it", &Nist14Queue::largestDepth),
            statistic(4, "Time of the last second", &Nist14Queue::lastMs).unit("ms"),
            statistic(5, "Longest time of a second; 0 restarts it", &Nist14Queue::largestMs).unit("ms"),
        });
        // clang-format on
    }
};

const RegisterMap& CsuNist14App::Registers() const
{
    // Constructed on the first call and kept, with the base class's map beneath the four arrays.
    // It is shared by the gas and the liquid runs, so what differs between them, such as the
    // methods allowed, is asked of the run at the time of a write.
    static const RegisterMap map(SuDpMeterRun::Registers(),
                                 {Nist14RegisterTables::methods(), Nist14RegisterTables::options(),
                                  Nist14RegisterTables::values(), Nist14RegisterTables::statistics()});
    return map;
}

} // namespace qd
