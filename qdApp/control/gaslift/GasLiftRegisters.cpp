/*
 * Lays the app's settings, results and log out as numbered registers, six arrays in all: 0 texts,
 * 1 words, 2 addresses, 3 floats, and 4 and 5 for the log. Most registers stand directly for a
 * field of config_, so a write there is what the next pass works with. Some go through a method
 * instead, where a write has to do more, such as switch the mode, set up a link or resize the log.
 * Registers joins the arrays into one map, and the log columns find their entry through LogEntry
 * at the time of the read.
 */
#include "control/gaslift/GasLiftApp.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Time.h"

#include <fmt/core.h>

#include <algorithm>

namespace qd {

using namespace gaslift;

namespace {

using App = cGas_Lift_App;
using C = Config;
using V = Values;
using S = Sources;

// The log holds at most 999 entries, so entry numbers stay below 1000 and never run into the next
// kind.
constexpr u32 perKind = 1000;
// This is Idle, the last of the modes. It must follow the enumeration if a mode is added, for the
// limits of both mode registers rest on it.
constexpr u32 highestMode = 6;

/// A mode that the cycle knows, of those that may follow a step rate test.
bool isEndOfTestMode(App&, u32 mode)
{
    // Takes 0, 1, 2, 4, 5 and 6; refuses 3, the plunger mode, and everything from 7 up.
    return mode <= highestMode && mode != static_cast<u32>(Mode::Plunger);
}

} // namespace

const RegisterMap& cGas_Lift_App::Registers() const
{
    // Every setting that is taken is saved at once; the logs are only read.
    static const RegisterMap settings({TextArray(), WordArray(), AddressArray(), ValueArray()});
    // Both maps are built on the first call and kept for good. They can serve every instance of
    // the app, because the arrays hold member pointers and functions that are handed the app, not
    // the address of one object.
    static const RegisterMap map(settings, LogArrays());
    return map;
}

std::string cGas_Lift_App::StateText() const
{
    // The order must be that of the State enumeration, as the value is the index. CleanupClose,
    // 12, has no name here.
    constexpr std::string_view names[] = {"Closed",   "Open", "Assist", "Cleanup", "Afterflow", "Manual",
                                          "Critical", "Wait", "Slow",   "Hold",    "Shutdown",  "Reset"};
    const u32 state = static_cast<u32>(config_.state);
    // A number past the table is shown as it is, so 12 gives "?:12" and nothing is read beyond the
    // last name.
    return state < std::size(names) ? std::string(names[state]) : fmt::format("?:{}", state);
}

// clang-format off
RegisterArray cGas_Lift_App::TextArray()
{
    const auto config = place(&App::config_);
    // Name and station go through their own methods, the other texts straight to their fields, and
    // the state is put into words at each read. Having no writer, the state can only be read.
    return registerArray<RegText>(0, "Texts", {
        reg(0, "Name").reads(&App::GetName).writes(&App::SetName),
        reg(1, "Station").reads(&App::GetStation).writes(&App::SetStation),
        reg(2, "Production meter's description", config[&C::productionText]),
        reg(3, "Trend file", config[&C::trendFile]),
        reg(4, "Injection meter's description", config[&C::injectionText]),
        reg(5, "State").reads(&App::StateText),
    }).saves();
}

// Holds the whole-number registers. Many are plain fields, but some are worked out on reading, and
// the run flags, the log size and the slots set off further work when written. The three step
// blocks at 50, 60 and 70 take ten registers each and lie directly against each other and against
// register 80, so stepCount cannot grow without moving registers.
RegisterArray cGas_Lift_App::WordArray()
{
    const auto config = place(&App::config_);
    // Gives a reader for the time left, worked out at each read from the limit and the running
    // timer: a limit of 30 with the timer at 12 reads 18. Only the limit is a setting; the timer
    // lives in run_.
    const auto left = [](u32 C::*limit, u32 Run::*timer) {
        return [limit, timer](App& app) { return app.config_.*limit - app.run_.*timer; };
    };
    // Ties a slot register to the method that sets up its link, so that a new slot number takes
    // effect without a restart. Without the call, the number would change while the addresses in
    // use stayed those of the old slot.
    const auto linking = [config](u32 index, std::string name, u32 C::*slot, void (App::*link)()) {
        return reg(index, std::move(name), config[slot]).onChange(link);
    };
    // Registers 49 and 83 are written through the command methods, because a 1 must also change
    // the mode; the flag alone does nothing in another mode. Register 35 refuses a write while a
    // source is wired, since ReadWell would overwrite it. Register 47 is held to 0 to 10, the size
    // of the step arrays. Register 81 counts from 1 although run_.step counts from 0.
    return registerArray<u32>(1, "Modes, options, links and timers", {
        reg(0, "Mode: 0 off, 1 manual, 2 critical, 3 plunger, 4 intermittent, 5 step rate test", config[&C::mode])
            .within(0, highestMode),
        reg(1, "Tuning enable", config[&C::tuningEnable]),
        reg(2, "Kept", config[&C::kept2]),
        reg(3, "Log size", config[&C::logSize]).writes(&App::ResizeLog),
        reg(4, "Cleanup time limit", config[&C::cleanupLimit]).unit("s"),
        reg(5, "Cleanup time left").unit("s").reads(left(&C::cleanupLimit, &Run::cleanupTimer)),
        reg(6, "Afterflow time limit", config[&C::afterflowLimit]).unit("s"),
        reg(7, "Afterflow time left").unit("s").reads(left(&C::afterflowLimit, &Run::afterflowTimer)),
        reg(8, "Afterflow evaluation time limit", config[&C::evaluationLimit]).unit("s"),
        reg(9, "Afterflow evaluation time left").unit("s").reads(left(&C::evaluationLimit, &Run::evaluationTimer)),
        reg(10, "Kept", config[&C::kept10]),
        reg(11, "Kept, as 1.10").reads([](App& app) { return app.config_.kept10; }),
        linking(12, "Production meter run: slot", &C::productionSlot, &App::LinkProduction),
        reg(13, "Production units: 0 SCF/h, 1 MCF/d, 2 MCF/h, 3 MMCF/d", config[&C::productionUnits]),
        linking(14, "Injection meter run: slot", &C::injectionSlot, &App::LinkInjection),
        reg(15, "Injection units", config[&C::injectionUnits]),
        linking(16, "Plunger lift: slot", &C::plungerSlot, &App::LinkPlunger),
        reg(17, "Plunger's detection type", config[&C::plungerType]),
        reg(18, "Plunger state; 9 none linked", config[&C::plungerState]),
        reg(19, "Plunger's main valve", config[&C::plungerValve]),
        linking(20, "Valve control: slot", &C::valveSlot, &App::LinkValve),
        reg(21, "Kept", config[&C::kept21]).readOnly(),
        reg(22, "Shutdown status: 1 running, 0 shut down", config[&C::shutdownStatus])
            .accepts([](App& app, u32) { return app.config_.shutdownSlot == 0; }),
        reg(23, "Arrival assist", config[&C::arrivalAssist]),
        reg(24, "Afterflow assist", config[&C::afterflowAssist]),
        reg(25, "Current time").unit("s since 1970").reads([](App& app) { return app.config_.now; }),
        reg(26, "Set point time limit: passes between two outputs", config[&C::setPointPasses]),
        reg(27, "Passes to the next output").reads([](App& app) {
            // With 5 passes and the counter at 2 this reads 3: SetOutput holds back three more
            // rates, and writes the one after them.
            return app.config_.setPointPasses - app.run_.outputCounter;
        }),
        reg(28, "Plunger arrival status", config[&C::arrivalStatus]).readOnly(),
        reg(29, "State", config[&C::state]).readOnly(),
        reg(30, "Enable", config[&C::enable]),
        reg(31, "Plunger timer", config[&C::plungerTimer]).unit("s").readOnly(),
        reg(32, "Plunger maximum timer", config[&C::plungerMaxTimer]).unit("s").readOnly(),
        reg(33, "Hold: 1 holds the injection at 0", config[&C::hold]),
        reg(34, "Slow arrival assist", config[&C::slowAssist]),
        reg(35, "Slow arrival time limit", config[&C::slowLimit]).unit("s")
            .accepts([](App& app, u32) { return isNullRegAddr(app.config_.slowLimitSource); }),
        linking(36, "Safety shutdown: slot", &C::shutdownSlot, &App::LinkShutdown),
        reg(37, "Slow arrival active", place(&App::run_)[&Run::slowActive]).readOnly(),
        reg(38, "Full critical: 1 inject the multiplied critical rate, 0 the make-up", config[&C::fullCritical]),
        reg(39, "Plunger arrival timer", place(&App::run_)[&Run::arrivalTimer]).unit("s"),
        reg(40, "Turner pressure: 0 tubing, 1 casing less production, 2 casing", config[&C::turnerMode]),
        reg(41, "Kept", config[&C::kept41]),
        reg(42, "Kept", config[&C::kept42]),
        reg(43, "Intermittent on time", config[&C::onTime]).unit("s"),
        reg(44, "Intermittent off time", config[&C::offTime]).unit("s"),
        reg(45, "Step timer").unit("s")
            .reads([](App& app) { return static_cast<u32>(app.run_.stepTimer); })
            .writes([](App& app, u32 timer) { app.run_.stepTimer = static_cast<s32>(timer); }),
        reg(46, "Intermittent cycles", config[&C::cycles]),
        reg(47, "Step count", config[&C::stepsUsed]).clampedTo(0, stepCount),
        reg(48, "Most steps").reads([](App&) { return static_cast<u32>(stepCount); }),
        reg(49, "Step rate test run", config[&C::stepTestRun]).writes(&App::StartStepTestByCommand),
        regs(50, stepCount, "Step on times", config[&C::stepOnTime].each()).unit("s"),
        regs(60, stepCount, "Step off times", config[&C::stepOffTime].each()).unit("s"),
        regs(70, stepCount, "Step active", config[&C::stepActive].each()).readOnly(),
        reg(80, "End of the test", config[&C::endOfTestTime]).unit("s since 1970").readOnly(),
        reg(81, "Current step").reads([](App& app) { return app.run_.step + 1; }),
        reg(82, "Mode after the step rate test", config[&C::endOfTestMode]).accepts(isEndOfTestMode),
        reg(83, "Intermittent run", config[&C::intermittentRun]).writes(&App::StartIntermittentByCommand),
    }).saves();
}

// Holds the addresses that the app reads from and writes to. A null address means not wired: the
// input keeps its value, so the matching register in array 3 can be set by hand, and WriteOutputs
// leaves out a set point that has nowhere to go. Registers 0 to 18 lie in Sources; 19 and 20 were
// given their own fields in Config.
RegisterArray cGas_Lift_App::AddressArray()
{
    const auto config = place(&App::config_);
    const auto source = config[&C::source];
    return registerArray<RegAddr>(2, "Inputs and outputs", {
        reg(0, "Production pressure", source[&S::pressure]),
        reg(1, "Production differential pressure", source[&S::dp]),
        reg(2, "Production flow rate", source[&S::flowRate]),
        reg(3, "Production temperature", source[&S::temperature]),
        reg(4, "Production base pressure", source[&S::basePressure]),
        reg(5, "Production volume", source[&S::volume]),
        reg(6, "Compressibility", source[&S::compressibility]),
        reg(7, "Contract time", source[&S::contractTime]),
        reg(8, "Production volume today", source[&S::volumeToday]),
        reg(9, "Production volume yesterday", source[&S::volumeYesterday]),
        reg(10, "Injection flow rate", source[&S::injectionRate]),
        reg(11, "Injection volume", source[&S::injectionVolume]),
        reg(12, "Injection volume today", source[&S::injectionToday]),
        reg(13, "Injection volume yesterday", source[&S::injectionYesterday]),
        reg(14, "Tubing pressure", source[&S::tubingPressure]),
        reg(15, "Casing pressure", source[&S::casingPressure]),
        reg(16, "Valve's mode word", source[&S::valveMode]),
        reg(17, "Valve's feature word", source[&S::valveFeatures]),
        reg(18, "Valve's set point", source[&S::valveSetPoint]),
        reg(19, "Slow arrival time limit", config[&C::slowLimitSource]),
        reg(20, "Injection pressure", config[&C::injectionPressureSource]),
    }).saves();
}

// Registers 0 to 38 follow the order of the fields in Values; from 39 on they are picked out of
// Config by name, where the order differs, as kept45 lies before kept44. The step blocks fill 60
// to 109 without a gap, ten registers each, which again ties them to stepCount.
RegisterArray cGas_Lift_App::ValueArray()
{
    const auto config = place(&App::config_);
    const auto value = config[&C::value];
    // For results that the app works out itself on each pass while it is enabled. They are
    // read-only because a written value would be lost at the next calculation.
    const auto computed = [value](u32 index, std::string name, float V::*field) {
        return reg(index, std::move(name), value[field]).readOnly();
    };
    // Measured values can be written, which is of use where their input is not wired; a wired one
    // is read over the written value. The set point, 35, is open to writes for the manual mode,
    // where RunCycle leaves it alone apart from setting a value that is not finite to 0. In the
    // other working modes the cycle sets it.
    return registerArray<float>(3, "Values, set points and results", {
        reg(0, "Production pressure", value[&V::productionPressure]),
        reg(1, "Production differential pressure", value[&V::productionDp]),
        reg(2, "Production temperature", value[&V::productionTemperature]).unit("deg F"),
        reg(3, "Production flow rate", value[&V::productionRate]).unit("1.13"),
        reg(4, "Production volume", value[&V::productionVolume]),
        reg(5, "Production base pressure", value[&V::basePressure]),
        reg(6, "Production volume today", value[&V::productionToday]),
        reg(7, "Production volume yesterday", value[&V::productionYesterday]),
        reg(8, "Injection flow rate", value[&V::injectionRate]).unit("1.13"),
        reg(9, "Injection volume", value[&V::injectionVolume]),
        reg(10, "Injection volume today", value[&V::injectionToday]),
        reg(11, "Injection volume yesterday", value[&V::injectionYesterday]),
        reg(12, "Casing pressure", value[&V::casingPressure]),
        reg(13, "Tubing pressure", value[&V::tubingPressure]),
        reg(14, "Tubing length", value[&V::tubingLength]).unit("ft"),
        reg(15, "Tubing inside diameter", value[&V::tubingDiameter]).unit("in"),
        computed(16, "Critical rate", &V::criticalRate).unit("1.13"),
        computed(17, "Multiplied critical rate", &V::multipliedCriticalRate).unit("1.13"),
        computed(18, "Tubing flow area", &V::tubingArea).unit("ft2"),
        computed(19, "Critical velocity", &V::criticalVelocity).unit("ft/s"),
        reg(20, "Kept", value[&V::kept20]),
        reg(21, "Critical multiplier", value[&V::criticalMultiplier]).unit("%"),
        reg(22, "Tuning step", value[&V::tuningStep]).unit("%"),
        reg(23, "Tuning minimum; 0 none", value[&V::tuningMinimum]).unit("%"),
        reg(24, "Tuning maximum; 0 none", value[&V::tuningMaximum]).unit("%"),
        computed(25, "Gas density", &V::gasDensity).unit("lbm/ft3"),
        reg(26, "Liquid density", value[&V::liquidDensity]).unit("lbm/ft3"),
        reg(27, "Gas gravity", value[&V::gasGravity]),
        reg(28, "Kept", value[&V::kept28]),
        reg(29, "Kept", value[&V::kept29]),
        reg(30, "Compressibility Z", value[&V::compressibility]),
        reg(31, "Turner constant K1", value[&V::densityConstant]),
        reg(32, "Turner constant K2", value[&V::velocityConstant]),
        reg(33, "Turner constant K3", value[&V::rateConstant]),
        computed(34, "Injection valve position", &V::valvePosition).unit("%"),
        reg(35, "Injection set point; written in manual mode", value[&V::setPoint]).unit("1.13"),
        reg(36, "Afterflow multiplier", value[&V::afterflowMultiplier]).unit("%"),
        reg(37, "Arrival injection set point", value[&V::arrivalSetPoint]),
        reg(38, "Afterflow maximum rate", value[&V::afterflowMaxRate]),
        reg(39, "Net volume today", config[&C::netToday]).readOnly(),
        reg(40, "Net volume yesterday", config[&C::netYesterday]).readOnly(),
        reg(41, "Net flow rate", config[&C::netRate]).readOnly(),
        reg(42, "Injection credit", config[&C::injectionCredit]).unit("%"),
        reg(43, "Kept", config[&C::kept43]),
        reg(44, "Kept", config[&C::kept44]),
        reg(45, "Kept", config[&C::kept45]),
        reg(46, "Slow arrival injection set point", config[&C::slowSetPoint]),
        reg(47, "Injection pressure", config[&C::injectionPressure]),
        reg(48, "Injection differential", config[&C::injectionDifferential]),
        reg(49, "Production line pressure").reads([](App& app) { return app.run_.linePressure; }),
        reg(50, "Kept", config[&C::kept50]).readOnly(),
        reg(51, "Precharge low casing limit", config[&C::prechargeLow]),
        reg(52, "Precharge high casing limit", config[&C::prechargeHigh]),
        reg(53, "Precharge injection rate", config[&C::prechargeRate]),
        reg(54, "Kept", config[&C::kept54]),
        reg(55, "Intermittent injection rate", config[&C::intermittentRate]),
        reg(56, "Intermittent cycle production volume", config[&C::cycleProduction]).readOnly(),
        reg(57, "Intermittent cycle net volume", config[&C::cycleNet]).readOnly(),
        reg(58, "Measured share of the critical rate", config[&C::percentOfCritical]).unit("%").readOnly(),
        reg(59, "Kept", config[&C::kept59]),
        regs(60, stepCount, "Step injection rates", config[&C::stepRate].each()),
        regs(70, stepCount, "Step production volumes", config[&C::stepProduction].each()).readOnly(),
        regs(80, stepCount, "Step net volumes", config[&C::stepNet].each()).readOnly(),
        regs(90, stepCount, "Step shares of the critical rate", config[&C::stepPercent].each()).unit("%").readOnly(),
        regs(100, stepCount, "Step injection volumes", config[&C::stepInjection].each()).readOnly(),
        reg(110, "Injection rate after the step rate test", config[&C::endOfTestRate]),
        reg(111, "Intermittent cycle injection volume", config[&C::cycleInjection]).readOnly(),
    }).saves();
}

// Gives the log as two columns, one for whole numbers and one for floats, since a register array
// has a single type. A record is thus spread over both: time, state, plunger state and mode in
// array 4, the four rates in array 5, all under the same entry number.
std::vector<RegisterArray> cGas_Lift_App::LogArrays()
{
    // Index kind x 1000 + entry: entry 1 is the newest, entry 0 is never written.
    const auto words = [](App& app, u32 at) -> std::optional<u32> {
        // Index 2005 is kind 2, entry 5: the remainder picks the entry, the quotient below the
        // field. Index 3001 is the mode in the newest record.
        const LogRecord* const entry = app.LogEntry(at % perKind);
        // An entry that the log does not have is refused, not shown as a record of zeros, so a
        // reader can tell the end of the log.
        if (!entry)
            return std::nullopt;
        switch (at / perKind) {
        case 0: return entry->time;
        case 1: return static_cast<u32>(entry->state);
        case 2: return static_cast<u32>(entry->plungerState);
        case 3: return static_cast<u32>(entry->mode);
        // Kinds from 4 up do not exist and are refused, even when the entry does.
        default: return std::nullopt;
        }
    };
    // Built like the reader above, with the same split of the index, so that 3005 here is the set
    // point of the record whose mode is 3005 there.
    const auto floats = [](App& app, u32 at) -> std::optional<float> {
        const LogRecord* const entry = app.LogEntry(at % perKind);
        if (!entry)
            return std::nullopt;
        switch (at / perKind) {
        case 0: return entry->productionRate;
        case 1: return entry->injectionRate;
        case 2: return entry->multipliedCriticalRate;
        case 3: return entry->setPoint;
        default: return std::nullopt;
        }
    };
    // The readers are captured by copy, because the returned arrays outlive this call and a
    // reference to a local would dangle.
    return {
        registerColumn<u32>(4, anyReg("Log: 0 time, 1 state, 2 plunger state, 3 mode; x 1000 + entry")
                                   .readsBytes([words](App& app, u32 at, Bytes to) -> u32 {
                                       // A word that is refused reads as zeros in the caller's value.
                                       const std::optional<u32> word = words(app, at);
                                       if (!word) {
                                           // The smaller of the two sizes keeps the zeros inside a
                                           // buffer shorter than a word; taking the first 4 bytes
                                           // of a 2-byte span would be undefined.
                                           std::ranges::fill(to.first(std::min<size_t>(to.size(), 4)), 0);
                                           // The count of 0 marks the refusal, although zeros were
                                           // put into the buffer. A stored 0, such as the state
                                           // Closed, takes the other way out and is copied as a
                                           // word.
                                           return 0;
                                       }
                                       return copyBytes(to, bytesOf(*word));
                                   })),
        registerColumn<float>(5, anyReg("Log: 0 production rate, 1 injection rate, 2 multiplied critical rate, "
                                        "3 set point; x 1000 + entry").reads(floats)),
    };
}
// clang-format on

} // namespace qd
