#include "control/valve/ValveRegisters.h"
#include "control/valve/ValveApp.h"

#include "framework/AppTable.h"
#include "framework/RegisterTable.h"

#include <algorithm>

namespace qd {
namespace {

using C = ValveConfig;
using S = ValveState;
using Nomination = NominationBlock;
using Period = NominationPeriod;

/// The commands of the mode word, by the index of register 0.7.
constexpr u8 commandsByIndex[] = {16, 20, 21, 22, 23, 4, 5, 6, 7, 12, 13, 14, 15};

} // namespace

struct ValveRegisters {
    using App = CvalveApp;

    const Place<C> config = place(&App::config_);
    const Place<S> state = place(&App::state_);
    const Place<Nomination> nomination = config[&C::nomination];
    /// The current, the next and the previous one.
    const Place<Period> periods = Place<Period[3]>{nomination[&Nomination::current].location}.each();

    static u8 modeIndex(App& app)
    {
        const auto* found = std::ranges::find(commandsByIndex, (app.config_.mode & ValveMode::Command).word);
        return found == std::end(commandsByIndex) ? 0xFF : found - commandsByIndex;
    }

    static void setModeIndex(App& app, u8 index)
    {
        app.config_.mode.clear({ValveMode::Command, ValveMode::Latched});
        app.config_.mode.set(Flags<ValveMode>::fromWord(commandsByIndex[index]));
    }

    /// An analog module, or an analog output kept as it is, serves only an analog valve.
    static void onOutputTypeChanged(App& app)
    {
        if (app.config_.outputType == ValveOutput::AnalogModule || app.config_.outputType == ValveOutput::KeptAddress)
            app.config_.AnalogValveEnable = 1;
    }

    static u16 features(App& app)
    {
        constexpr u16 IsTurbine = 0x0040;
        const bool linear = isInCategory(getAppType(app.config_.Tube), AppCategory::ValveTurbine);
        return app.config_.features = (app.config_.features & ~IsTurbine) | (linear ? IsTurbine : 0);
    }

    static DateRecord& periodTime(App& app, u32 index)
    {
        Nomination& block = app.config_.nomination;
        Period& period = *std::array{&block.current, &block.next, &block.previous}[index / 2];
        return index % 2 == 0 ? period.start : period.end;
    }

    static void showEntry(App& app)
    {
        app.config_.nomination.current = app.config_.entry.current;
        app.config_.nomination.next = app.config_.entry.next;
    }

    static auto unitsLabel(App& app, u32 index)
    {
        const u8 source = app.config_.Tube;
        const AppUnlock unlock(app);
        return app.GetSourceUnitsLabel(source, index);
    }

    // clang-format off
    RegisterArray bytes() const
    {
        return registerArray<u8>(0, "Byte settings", {
            reg(0, "Input 3 is: 1 the closed switch, else the local lockout", config[&C::input3Use]),
            reg(1, "Length of a low-DP shut-in", config[&C::DPShutinPeriod]).unit("min or h"),
            reg(2, "Shut-in left", config[&C::ShutinLeft]).unit("min or h"),
            reg(3, "Set by the first drive after it was cleared", config[&C::driveMarker]),
            reg(4, "Analog valve", config[&C::AnalogValveEnable].as<u8>()).then(&App::ConfigureOutputs),
            reg(5, "The entry holds a new nomination", config[&C::entry][&NominationEntry::isNew]),
            reg(6, "A nomination is active", nomination[&Nomination::active]),
            reg(7, "Command").reads(modeIndex).within(0, std::size(commandsByIndex) - 1).writes(setModeIndex),
            reg(8, "Slot of the meter run", config[&C::Tube]).then(&App::SetupSourceRegisters),
            reg(9, "Module number", config[&C::moduleNumber]).then(&App::ConfigureOutputs),
            reg(10, "Slot of the I/O app", config[&C::ioSlot]),
            regs(11, 3, "Current, next and previous nomination: 1 stay open, 2 at the high limit", periods[&Period::flags]),
            reg(14, "Output: 0 valve module, 1 analog module, 2 as it is, 3 registers", config[&C::outputType])
                .onChange(onOutputTypeChanged).then(&App::ConfigureOutputs),
            reg(15, "Channel of the analog module", config[&C::analogChannel]).then(&App::ConfigureOutputs),
            reg(16, "The I/O app's 255.1 at the start", state[&S::valveModules]).readOnly(),
            reg(17, "The I/O app's 255.2 at the start", state[&S::analogModules]).readOnly(),
            reg(18, "Spare", state[&S::spareByte]).readOnly(),
            reg(19, "Always 0", state[&S::zeroAtStart]).readOnly(),
        }).saves();
    }

    RegisterArray words() const
    {
        return registerArray<u16>(ValveRegister::mode.array, "Words", {
            reg(ValveRegister::features.index, "Feature word", config[&C::features]).reads(features),
            reg(1, "Set to 1 at every start", config[&C::started]),
            reg(ValveRegister::mode.index, "Mode word", config[&C::mode]),
            reg(3, "Options: 1 freeze on a low battery, 4096 open and close by the timer", config[&C::options]),
            reg(4, "Spare", config[&C::spareWord]),
            reg(5, "Status word", config[&C::status]),
            reg(6, "Second status word", config[&C::secondStatus]),
            reg(7, "DP gain", config[&C::dp][&ValveLoop::gain]).unit("drive"),
            reg(8, "SP gain", config[&C::sp][&ValveLoop::gain]).unit("drive"),
            reg(9, "Flow gain", config[&C::flow][&ValveLoop::gain]).unit("drive"),
            reg(10, "Step", config[&C::StepTime]).unit("drive"),
            reg(11, "Last drive, or an analog valve's position", config[&C::ControlOutput]).unit("drive"),
            reg(12, "Low DP before a shut-in", config[&C::DPLowTime]).unit("min"),
            reg(13, "Timer: closed for", config[&C::CloseTime]).unit("min"),
            reg(14, "Timer: open for", config[&C::OpenTime]).unit("min"),
            reg(15, "Timer: closed time left", config[&C::CloseTimeRemaining]).unit("min"),
            reg(16, "Timer: open time left", config[&C::OpenTimeRemaining]).unit("min"),
            reg(17, "Settling time after a drive", config[&C::AnalogValveDelay]).unit("ms"),
            reg(ValveRegister::analogPosition.index, "Position of an analog valve", config[&C::AnalogValveIntegrator]).unit("0.01 %"),
            reg(19, "Valve action: 0 direct, 1 reverse", config[&C::ValveAction]),
        }).saves();
    }

    RegisterArray floats() const
    {
        const auto entry = config[&C::entry];
        std::vector<RegisterRow> rows = {
            reg(0, "Low-battery limit", config[&C::BatteryLowLimit]).unit("V"),
            reg(5, "Other side of the valve less SP", config[&C::pressureDifference]),
            reg(6, "SP override limit", config[&C::SPOverrideLimit]),
            reg(7, "SP restart limit", config[&C::SPRestartLimit]),
            reg(16, "Pipe length", config[&C::PipeLength]).unit("ft or m"),
            reg(17, "Pipe inside diameter", config[&C::PipeID]).unit("in or mm"),
            reg(18, "SP", state[&S::staticPressure]),
            reg(19, "DP", state[&S::differentialPressure]),
            reg(20, "Flow rate of the source", state[&S::sourceFlowRate]).unit("SCF/h"),
            reg(21, "Previous reading of the accumulator", config[&C::previousAccumulator]),
            reg(22, "Reading of the accumulator", config[&C::accumulator]),
            reg(23, "Volume toward the nomination", config[&C::nominatedVolumeSoFar]),
            reg(24, "Percent of plan", nomination[&Nomination::result][&NominationResult::percentOfPlan]).readOnly(),
            reg(25, "Volume at the last evaluation", nomination[&Nomination::result][&NominationResult::volume]).readOnly(),
            reg(26, "Entry: volume of the current period", entry[&NominationEntry::current][&Period::volume]),
            reg(27, "Entry: volume of the next period", entry[&NominationEntry::next][&Period::volume]),
            regs(28, 3, "Current, next and previous nominated volume", periods[&Period::volume]).readOnly(),
            reg(31, "Previous percent of plan", nomination[&Nomination::previousResult][&NominationResult::percentOfPlan])
                .readOnly(),
            reg(32, "Previous volume", nomination[&Nomination::previousResult][&NominationResult::volume]).readOnly(),
            reg(33, "Flow rate", state[&S::flowRateValue]).unit("the run's"),
        };
        const auto addLoop = [&](u32 first, const std::string& quantity, const Place<ValveLoop>& loop) {
            rows.push_back(reg(first, quantity + " high limit", loop[&ValveLoop::highLimit]));
            rows.push_back(reg(first + 1, quantity + " low limit", loop[&ValveLoop::lowLimit]));
            rows.push_back(reg(first + 2, quantity + " setpoint", loop[&ValveLoop::setpoint]));
            rows.push_back(reg(first + 3, quantity + " dead band", loop[&ValveLoop::deadBand]));
        };
        addLoop(1, "SP", config[&C::sp]);
        addLoop(8, "DP", config[&C::dp]);
        addLoop(12, "Flow", config[&C::flow]);
        return registerArray<float>(2, "Floats", std::move(rows)).saves();
    }

    RegisterArray addresses() const
    {
        const auto sources = config[&C::sources];
        return registerArray<RegAddr>(5, "Inputs and outputs", {
            reg(0, "Line pressure", sources[&ValveSources::linePressure]),
            reg(1, "Static pressure", sources[&ValveSources::staticPressure]),
            reg(2, "Differential pressure", sources[&ValveSources::differentialPressure]),
            reg(3, "Temperature", sources[&ValveSources::temperature]),
            reg(4, "Flow rate", sources[&ValveSources::flowRate]),
            reg(5, "The meter's C'", sources[&ValveSources::meterFactor]),
            reg(6, "Sum of static pressures", sources[&ValveSources::pressureSum]),
            reg(7, "Their number", sources[&ValveSources::pressureCount]),
            reg(8, "Volume accumulator", sources[&ValveSources::accumulator]),
            reg(9, "Stops control while it is not 0", sources[&ValveSources::inhibit]),
            reg(10, "Analog output in use", config[&C::analogOutput]).readOnly(),
            reg(11, "Input 3: lockout or closed switch", config[&C::input3]),
            reg(12, "Input 4: external event", config[&C::input4]),
            reg(13, "Input 1: open switch", config[&C::input1]),
            reg(14, "Input 2: closed switch", config[&C::input2]),
            reg(15, "Takes the length of an opening pulse", config[&C::openOutput]),
            reg(16, "Takes the length of a closing pulse", config[&C::closeOutput]),
            reg(17, "Takes the position in percent", config[&C::analogOutputRegister]).then(&App::ConfigureOutputs),
        }).saves();
    }

    std::vector<RegisterArray> all() const
    {
        return {
            bytes(), words(), floats(), addresses(),
            registerColumn<Nomination>(3, reg(0, "The nominations", nomination).readOnly()),
            registerColumn<NominationEntry>(4, reg(0, "Nomination entry", config[&C::entry]).writeOnly().then(showEntry))
                .saves(),
            registerColumn<App::UnitsLabel>(6, anyReg("The run's unit of: 0 SP, 1 volume, 2 length, 3 flow rate, 4 DP")
                .reads(unitsLabel)),
            registerColumn<u32>(7, regs(0, 6, "Start and end of the current, next and previous nomination")
                .reads([](App& app, u32 index) { return dateToSeconds(periodTime(app, index)); })
                .writes([](App& app, u32 index, u32 time) { periodTime(app, index) = secondsToDate(time); })
                .unit("s since 1970")).saves(),
            registerColumn<RegText>(8, reg(0, "Trend file", config[&C::trendFile])).saves(),
        };
    }
    // clang-format on
};

const RegisterMap& CvalveApp::Registers() const
{
    static const RegisterMap map(ValveRegisters().all());
    return map;
}

} // namespace qd
