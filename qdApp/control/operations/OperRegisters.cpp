#include "control/operations/Columns.h"

namespace qd::operations {

// clang-format off
struct CoperApp::RegisterTables {
    using Arrays = std::vector<RegisterArray>;

    static Arrays Period()
    {
        const Columns period(&CoperApp::period_, FamilyKind::Period);
        const auto work = period.record()[&PeriodOp::work];
        return {
            period.field(0, "trigger register", period.record()[&PeriodOp::when].as<RegAddr>()),
            period.field(1, "trigger kind", &PeriodOp::kind),
            period.field(2, "interval or time of day", &PeriodOp::when, "s"),
            period.field(3, "opcode", work[&BinaryOp::opcode]),
            period.field(4, "input 1", work[&BinaryOp::input1]),
            period.field(5, "input 2", work[&BinaryOp::input2]),
            period.field(6, "output", &PeriodOp::output),
            period.description(23),
            period.state(103),
        };
    }

    template <class State, class Result>
    static Arrays Binary(const Columns<BinaryOp, State>& family, Result evaluate, u32 first, u32 description, u32 state)
    {
        return {
            family.result(first, evaluate),
            family.field(first + 1, "opcode", &BinaryOp::opcode),
            family.field(first + 2, "input 1", &BinaryOp::input1),
            family.field(first + 3, "input 2", &BinaryOp::input2),
            family.description(description),
            family.state(state),
        };
    }

    /// A lag or a lead: one input through one time constant.
    template <class Record, class State, class Result>
    static Arrays Filter(const Columns<Record, State>& family, Result evaluate, u32 first, u32 state)
    {
        return {
            family.description(first),
            family.field(first + 1, "time constant", &Record::timeConstant, "s"),
            family.field(first + 2, "input", &Record::input),
            family.result(first + 3, evaluate),
            family.state(state),
        };
    }

    static Arrays Logic()
    {
        const Columns array(&CoperApp::array_, FamilyKind::Array);
        const Columns select(&CoperApp::select_, FamilyKind::Select);
        const Columns latch(&CoperApp::latch_, FamilyKind::Latch);
        return {
            array.result(19, &CoperApp::EvalArray),
            array.field(20, "opcode", &ArrayOp::opcode),
            array.field(21, "first register", &ArrayOp::first),
            array.field(22, "register count", &ArrayOp::count),
            array.description(27),
            array.state(104),

            select.description(28),
            select.field(29, "selector", &SelectOp::selector),
            select.field(30, "input 0", &SelectOp::input0),
            select.field(31, "input 1", &SelectOp::input1),
            select.result(32, &CoperApp::EvalSelect),
            select.state(105),

            latch.description(94),
            latch.field(95, "set input", &LatchOp::setInput),
            latch.field(96, "reset input", &LatchOp::resetInput),
            registerColumn<u8>(97, latch.row("set mode", &LatchOp::set).bits(Trigger::modeBits)),
            registerColumn<u8>(98, latch.row("reset mode", &LatchOp::reset).bits(Trigger::modeBits)),
            latch.result(99, &CoperApp::EvalLatch),
        };
    }

    static Arrays Timing()
    {
        const Columns dead(&CoperApp::dead_, FamilyKind::Dead);
        const Columns ramp(&CoperApp::ramp_, FamilyKind::Ramp);
        const Columns pulse(&CoperApp::pulse_, FamilyKind::Pulse);
        return {
            dead.description(41),
            dead.field(42, "shift interval", &DeadTimeOp::interval, "s"),
            dead.field(43, "first register of the delay line", &DeadTimeOp::line),
            dead.field(44, "length of the delay line", &DeadTimeOp::length),
            dead.field(45, "input", &DeadTimeOp::input),
            dead.result(46, &CoperApp::EvalDeadTime),
            dead.state(108),

            ramp.description(47),
            ramp.field(48, "rate", &RampOp::rate, "per s"),
            ramp.field(49, "input", &RampOp::input),
            ramp.result(50, &CoperApp::EvalRamp),
            ramp.state(109),

            pulse.description(51),
            pulse.field(52, "length", &PulseOp::length, "s"),
            pulse.field(53, "trigger", &PulseOp::input),
            registerColumn<u8>(54, pulse.row("mode; 255 ends the pulse", &PulseOp::trigger).bits(Trigger::modeBits)
                .adjusts(EndPulseOrSetMode)),
            pulse.result(55, &CoperApp::EvalPulse),
            pulse.state(110),
        };
    }

    static Arrays Ranges()
    {
        const Columns limit(&CoperApp::limit_, FamilyKind::Limit);
        const Columns scale(&CoperApp::scale_, FamilyKind::Scale);
        const Columns pid(&CoperApp::pid_, FamilyKind::Pid);
        return {
            limit.description(56),
            limit.field(57, "limit A", &LimitOp::limitA),
            limit.field(58, "limit B", &LimitOp::limitB),
            limit.field(59, "maximum rate", &LimitOp::rate, "per s"),
            limit.field(60, "input", &LimitOp::input),
            limit.result(61, &CoperApp::EvalLimit),
            limit.state(111),

            scale.description(62),
            scale.field(63, "input high", &ScaleOp::inputHigh),
            scale.field(64, "input low", &ScaleOp::inputLow),
            scale.field(65, "output high", &ScaleOp::outputHigh),
            scale.field(66, "output low", &ScaleOp::outputLow),
            scale.field(67, "input", &ScaleOp::input),
            scale.result(68, &CoperApp::EvalScale),
            scale.state(112),

            pid.description(69),
            pid.field(70, "process value", &PidOp::processValue),
            pid.field(71, "setpoint", &PidOp::setpoint),
            pid.field(72, "dead band", &PidOp::deadBand),
            pid.field(73, "gain", &PidOp::gain, "%"),
            pid.field(74, "reset", &PidOp::reset, "per min"),
            pid.field(75, "rate", &PidOp::rate),
            pid.field(76, "auto", &PidOp::automatic),
            pid.field(77, "reverse action", &PidOp::action),
            registerColumn<float>(78, anyReg("Pid: output").unit("%").reads(&CoperApp::EvalPid).writes(SetPidOutput)),
            pid.state(113),
        };
    }

    static Arrays Play()
    {
        const Columns play(&CoperApp::play_, FamilyKind::Play);
        const auto column = place(FindPlayColumn);
        return {
            play.description(79, "Playback"),
            registerColumn<float>(80, anyReg("Play: value, at 100 x operation + column", column[&PlayColumn::value])),
            play.field(81, "file name", &PlayOp::fileName),
            play.field(82, "interval", &PlayOp::interval, "s"),
            registerColumn<u8>(83, play.row("column count", &PlayOp::columnCount).then(&CoperApp::AllocPlayColumns)),
            play.field(84, "trigger", &PlayOp::triggerInput),
            registerColumn<u8>(85, play.row("mode", &PlayOp::trigger).bits(Trigger::modeBits)
                .then([](CoperApp& app, u32 n) { app.play_.find(n)->record.trigger.word &= Trigger::modeBits; })),
            play.field(86, "repeat", &PlayOp::repeat),
            play.field(87, "state", &PlayOp::state),
            play.field(88, "lines read", &PlayOp::linesRead),
            play.field(89, "error of the last open", &PlayOp::openError),
            registerColumn<RegText>(90, anyReg("Play: name, at 100 x operation + column", column[&PlayColumn::name])),
        };
    }

    static Arrays Configuration()
    {
        const auto one = [](CoperApp&) { return 1; };
        std::vector<RegisterRow> rows = {
            regs(5, 5, "Always 1").reads(one),
            reg(94, "Always 1").reads(one),
            reg(255, "Evaluate at every read", place(&CoperApp::block_)[&OperateBlock::everyRead]),
        };
        for (u32 index = 11; index <= 29; index += 2)
            rows.push_back(reg(index, "Always 1").reads(one));
        for (u32 k = 0; k < familyCount; ++k) {
            const FamilyFacts& facts = factsOf(static_cast<FamilyKind>(k));
            rows.push_back(reg(facts.countRegister, fmt::format("Number of {} operations", facts.name))
                .reads([k](CoperApp& app) { return app.block_.counts[k]; })
                .writes([k](CoperApp& app, u16 count) { app.SetCount(*app.Families()[k], count); }));
        }
        return {
            registerColumn<u16>(120, anyReg("Time without access after which forces end").unit("s")
                .reads([](CoperApp&) { return accessMonitor().timeout(); })
                .writes([](CoperApp&, u16 seconds) { accessMonitor().setTimeout(seconds); })
                .then([](CoperApp&) { accessMonitor().StartAccessMonitor(); })),
            registerColumn<u8>(121, anyReg("End all forces and holds; reports 0 bytes")
                .writesBytes([](CoperApp& app, ConstBytes) { return app.ReleaseForces(), 0; })),
            registerArray<u16>(255, "Configuration", std::move(rows)),
        };
    }
    // clang-format on

    /// The one value that is no mode ends the running pulse, and leaves the mode as it is.
    static u8 EndPulseOrSetMode(CoperApp& app, u32 number, u8 value)
    {
        constexpr u8 endPulse = 255;
        if (value != endPulse)
            return value;
        PulseOp& pulse = app.pulse_.find(number)->record;
        pulse.end = 0;
        return static_cast<u8>(pulse.trigger.word & Trigger::modeBits);
    }

    static bool SetPidOutput(CoperApp& app, u32 number, float output)
    {
        const auto operation = app.pid_.find(number);
        if (!operation || operation->record.automatic)
            return false;
        operation->record.output = output;
        publish(operation->state, output);
        app.pid_.save(number, offsetof(PidOp, output), bytesOf(output));
        return true;
    }

    static PlayColumn* FindPlayColumn(CoperApp& app, u32 index)
    {
        constexpr u32 indexesPerOperation = 100;
        const auto operation = app.play_.find(static_cast<u8>(index / indexesPerOperation));
        const u32 column = index % indexesPerOperation;
        return operation && column < operation->state.columns.size() ? &operation->state.columns[column] : nullptr;
    }
};

const RegisterMap& CoperApp::Registers() const
{
    static const RegisterMap map = [] {
        using Tables = RegisterTables;
        RegisterMap all(MovedHoldingRegisters());
        for (const auto& arrays : {
                 Tables::Period(),
                 Tables::Binary(Columns(&CoperApp::math_, FamilyKind::Math), &CoperApp::EvalMath, 7, 24, 100),
                 Tables::Binary(Columns(&CoperApp::bit_, FamilyKind::Bit), &CoperApp::EvalBit, 11, 25, 101),
                 Tables::Binary(Columns(&CoperApp::compare_, FamilyKind::Compare), &CoperApp::EvalCompare, 15, 26, 102),
                 Tables::Logic(),
                 Tables::Filter(Columns(&CoperApp::lag_, FamilyKind::Lag), &CoperApp::EvalLag, 33, 106),
                 Tables::Filter(Columns(&CoperApp::lead_, FamilyKind::Lead), &CoperApp::EvalLead, 37, 107),
                 Tables::Timing(),
                 Tables::Ranges(),
                 Tables::Play(),
                 Tables::Configuration(),
             })
            all = RegisterMap(all, arrays);
        return all;
    }();
    return map;
}

} // namespace qd::operations
