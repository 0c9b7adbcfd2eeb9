/*
 * Builds the tables that expose the app's settings and live values as numbered registers in arrays
 * 250 to 254, added to those of `CoperApp`. A row ties an index to a place in the app or to a
 * function that computes the value, and its hooks may refuse, adjust or follow up a write. Rows
 * made by `setting` and `tuning` also write their own bytes to the PID file, at the offset that
 * the field has in memory, so the layouts in memory and on file must agree. No row holds an app:
 * each hook is handed the one that it acts on.
 */
#include "control/pid/PidApp.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Files.h"

#include <cmath>

namespace qd {

// Being nested in the app, it may name the app's private members. It holds no state, only static
// functions.
struct CpidApp::RegisterTables {
    using Config = PidConfigBlock;
    using Settings = PidLoop::Settings;

    // Made from a member pointer and not from an object, so rows can be built before any app is at
    // hand.
    static Place<Config> config() { return place(&CpidApp::config_); }
    static Place<PidLoop> loopOf(Loop loop) { return place(&CpidApp::loops_)[loop]; }

    /// A field of the block, which a write saves in place at once.
    template <class T>
    static RegisterRow setting(u32 index, std::string name, const Place<T>& field)
    {
        // The offset must count from the start of `config_`, as it both cuts the field out of the
        // block and is added to `configAt`. It is copied into the hook, which outlives the
        // reference `field`. Only `sizeof(T)` bytes are written, so the neighbouring settings in
        // the file stay as they are.
        return reg(index, std::move(name), field).then([offset = field.location.offset](CpidApp& app) {
            Save(app, bytesOf(app.config_).subspan(offset, sizeof(T)), PidFile::configAt + offset);
        });
    }
    template <class T>
    static RegisterRow setting(u32 index, std::string name, T Config::*field)
    {
        return setting(index, std::move(name), config()[field]);
    }

    /// The same for a field of a loop.
    static RegisterRow tuning(u32 index, std::string name, Loop loop, float Settings::*field)
    {
        return reg(index, std::move(name), loopOf(loop)[&PidLoop::settings][field]).then([=](CpidApp& app) {
            SaveTuning(app, loop, field);
        });
    }

    // `offset` counts from the start of the file, so callers add where the block or the loop's
    // settings begin.
    static void Save(CpidApp& app, ConstBytes bytes, u32 offset)
    {
        fileWriteTo(app.MakeAppPath(PidFile::name), bytes, offset);
    }
    static void SaveTuning(CpidApp& app, Loop loop, float Settings::*field)
    {
        // The bytes are taken from the loop, not from the value that was sent, so the file gets
        // what the row's limits made of it.
        Save(app, bytesOf(app.loops_[loop].settings.*field),
             PidFile::loopSettingsAt(loop) + table::offsetOfMember(field));
    }

    // The interval has a single register, on the primary loop, but each loop keeps its own copy.
    // Writing 5 there gives the override 5 too. The copy comes before the save, which reads the
    // override's field.
    static void ShareInterval(CpidApp& app)
    {
        app.loops_[Override].settings.interval = app.loops_[Primary].settings.interval;
        SaveTuning(app, Override, &Settings::interval);
    }

    // After a change of source the loop is stepped once with a value from the new source and its
    // own present output. The hook captures `loop` by value because it runs long after this
    // function has returned.
    static auto RestartFromSource(Loop loop)
    {
        return [loop](CpidApp& app) {
            const float value = app.ReadProcessValue(loop);
            app.loops_[loop].Step(value, app.loops_[loop].output, true);
        };
    }
    static void RestartFromFeedback(CpidApp& app)
    {
        // Read first, so that the loops are reset to the output as it stands after the reading.
        app.ReadFeedback();
        app.ResetLoops(app.output_);
    }

    // Computed at each read, as the answer moves between two fields. With 40 as the working
    // setpoint and 50 as the entered one, it reads 40 in Auto and 50 in Manual.
    static auto WorkingSetpoint(Loop loop)
    {
        return [loop](CpidApp& app) {
            return app.IsAuto() ? app.loops_[loop].settings.workingSetpoint : app.SetpointOf(loop).value;
        };
    }

    // clang-format off
    static RegisterArray Switches()
    {
        // Row 0 is a plain `reg`, so changing the loop in control does not touch the file. The
        // pair at 3 passes its callback 0 for register 3 and 1 for register 4, and this number
        // indexes `loops_`.
        return registerArray<u8>(250, "Modes", {
            reg(0, "Loop in control", place(&CpidApp::selected_)),
            setting(1, "Mode", &Config::mode),
            setting(2, "Control", &Config::control),
            regs(3, 2, "Reverse acting: primary, override")
                .reads([](CpidApp& app, u32 loop) { return app.loops_[loop].IsReverseActing(); }),
            setting(5, "Override selects the higher output", &Config::overrideSelectsHigh),
            setting(6, "Output type", &Config::outputType),
            setting(7, "Control at start", &Config::controlAtStart),
            setting(8, "Setpoints track in Manual", &Config::setpointTracking),
            setting(9, "Valve-control module", &Config::module),
            reg(10, "Pulse output is available").reads([](CpidApp&) { return true; }),
        });
    }

    static RegisterArray Times()
    {
        // A rest written as 5 ms becomes 20.
        constexpr Milliseconds shortestRest = 20;
        // A pulse command is refused in Auto, and also while the pulse thread is not running. The
        // event is set only in the follow-up to the write, so a thread that it wakes finds the new
        // command in place.
        return registerArray<u32>(251, "Times", {
            setting(0, "Minimum control time", &Config::minimumControlTime).unit("s"),
            setting(1, "Rest after a pulse", &Config::restTime).unit("ms").clampedTo(shortestRest, forever),
            setting(2, "Break-away pulse", &Config::breakAwayPulse).unit("ms"),
            reg(3, "Pulse command, signed", place(&CpidApp::pulseCommand_)).unit("ms")
                .accepts([](CpidApp& app, u32) { return !app.IsAuto() && app.pulseThreadRuns_; })
                .then([](CpidApp& app) { app.pulseCommanded_.set(); }),
        });
    }

    // The index is part of a register's address, not its position in the list: 24 and 25 have no
    // row, and 26 keeps its number. `PidRegister` relies on 0, 19 and 23 here.
    static RegisterArray Floats()
    {
        const auto primary = config()[&Config::primarySetpoint];
        const auto second = config()[&Config::overrideSetpoint];
        // A primary dead band of -0.5 is kept as 0.5, and an interval of 0.2 s as 1 s. The output
        // can be written only outside Auto, and goes out through `ApplyOutput` without being
        // saved.
        return registerArray<float>(252, "Values", {
            setting(0, "Primary setpoint", primary[&PidSetpoint::value]),
            tuning(1, "Primary dead band", Primary, &Settings::deadBand)
                .adjusts([](CpidApp&, float band) { return std::abs(band); }),
            tuning(2, "Primary proportional Kp", Primary, &Settings::proportional),
            tuning(3, "Primary integral Ti", Primary, &Settings::integralTime).unit("s"),
            tuning(4, "Primary derivative Td", Primary, &Settings::derivativeTime).unit("s"),
            setting(5, "Override setpoint", second[&PidSetpoint::value]),
            tuning(6, "Override dead band", Override, &Settings::deadBand),
            tuning(7, "Override proportional Kp", Override, &Settings::proportional),
            tuning(8, "Override integral Ti", Override, &Settings::integralTime).unit("s"),
            tuning(9, "Override derivative Td", Override, &Settings::derivativeTime).unit("s"),
            setting(10, "Primary setpoint low limit", primary[&PidSetpoint::lowLimit]),
            setting(11, "Primary setpoint high limit", primary[&PidSetpoint::highLimit]),
            setting(12, "Override setpoint low limit", second[&PidSetpoint::lowLimit]),
            setting(13, "Override setpoint high limit", second[&PidSetpoint::highLimit]),
            setting(14, "Primary setpoint ramp rate", primary[&PidSetpoint::rampRate]).unit("per min"),
            setting(15, "Override setpoint ramp rate", second[&PidSetpoint::rampRate]).unit("per min"),
            setting(16, "Output low limit", &Config::outputLow),
            setting(17, "Output high limit", &Config::outputHigh),
            setting(18, "Pulse scale", &Config::pulseScale).unit("ms per output unit"),
            reg(19, "Primary process value", loopOf(Primary)[&PidLoop::processValue]).readOnly(),
            reg(20, "Override process value", loopOf(Override)[&PidLoop::processValue]).readOnly(),
            reg(21, "Primary loop output", loopOf(Primary)[&PidLoop::output]).readOnly(),
            reg(22, "Override loop output", loopOf(Override)[&PidLoop::output]).readOnly(),
            reg(23, "Output", place(&CpidApp::output_))
                .accepts([](CpidApp& app, float) { return !app.IsAuto(); }).then(&CpidApp::ApplyOutput),
            reg(26, "Primary working setpoint").reads(WorkingSetpoint(Primary)),
            reg(27, "Override working setpoint").reads(WorkingSetpoint(Override)),
            setting(28, "Override threshold", &Config::overrideThreshold),
            tuning(29, "Loop interval", Primary, &Settings::interval).unit("s")
                .clampedTo(1, std::numeric_limits<float>::max()).then(ShareInterval),
            tuning(30, "Primary scale factor K", Primary, &Settings::scaleFactor),
            tuning(31, "Primary derivative filter", Primary, &Settings::derivativeFilter).unit("s"),
            tuning(32, "Primary dead-band factor", Primary, &Settings::deadBandFactor),
            tuning(33, "Override scale factor K", Override, &Settings::scaleFactor),
            tuning(34, "Override derivative filter", Override, &Settings::derivativeFilter).unit("s"),
            tuning(35, "Override dead-band factor", Override, &Settings::deadBandFactor),
        });
    }

    static RegisterArray Texts()
    {
        // A text is saved as its whole `RegText`, not just the characters in use, so a shorter one
        // leaves no tail of the last in the file.
        return registerArray<RegText>(253, "Texts", {
            setting(0, "Free text", &Config::freeText),
            setting(1, "Primary process value units", &Config::primaryUnits),
            setting(2, "Override process value units", &Config::overrideUnits),
            setting(3, "Output units", &Config::outputUnits),
            setting(4, "Trend file name", &Config::trendFile),
        });
    }

    // Rewiring also restarts control: a new source restarts just its own loop, a new output
    // register resets the loops to 0, and a new feedback source resets them to the app's output.
    static RegisterArray Addresses()
    {
        return registerArray<RegAddr>(254, "Connections", {
            setting(0, "Primary process value source", &Config::primarySource).then(RestartFromSource(Primary)),
            setting(1, "Override process value source", &Config::overrideSource).then(RestartFromSource(Override)),
            setting(2, "Output register", &Config::outputTarget).then([](CpidApp& app) { app.ResetLoops(0); }),
            setting(3, "Output feedback source", &Config::feedbackSource).then(RestartFromFeedback),
        });
    }
    // clang-format on
};

const RegisterMap& CpidApp::Registers() const
{
    using Tables = RegisterTables;
    // Built once, at the first call, and then shared by all apps of this class, which is why no
    // hook may capture one. The qualified call reaches the base's registers; an unqualified one
    // would come back here.
    static const RegisterMap map(CoperApp::Registers(), {Tables::Switches(), Tables::Times(), Tables::Floats(),
                                                         Tables::Texts(), Tables::Addresses()});
    return map;
}

} // namespace qd
