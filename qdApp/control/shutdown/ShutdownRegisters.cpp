/*
 * Builds the table through which hosts and other apps read and write the shutdown app's settings,
 * points, wells and log, and holds the write handlers that do more than store a value. Three
 * builders produce arrays of rows, and Registers() joins them into one map shared by all
 * instances, so a row names members and is given its app when used. A row can chain an event code,
 * an acceptance test and follow-up calls such as MarkDirty. Handlers meet the periodic Tick in
 * shared fields: SetControlMode leaves startRequest_ and manualCountdown for it, and
 * FillWellAddresses leaves the addresses it reads and writes.
 */
#include "control/shutdown/ShutdownRegisters.h"
#include "control/plunger/PlungerRegisters.h"
#include "control/shutdown/ShutdownApp.h"
#include "framework/RegisterTable.h"
#include "framework/Services.h"

#include <cmath>
#include <utility>

namespace qd {

using namespace shutdown;

namespace {

using App = cShutdownApp;

/// A well's slot is logged twice, under the codes of both rows that hosts know for it.
constexpr u32 wellSlotEvent = 42, wellSlotSecondEvent = 43;
// Unscoped, so WellSlots converts to u32 both as the array number in WellArrays and in the
// comparison with change.array in OnLoggedChange. Sharing the name keeps the second event tied to
// the right array if the number changes.
enum Array : u32 { WellSlots = 30 };

// Keeps NaN and infinities out of the set points. A comparison with NaN is false, so with a NaN
// limit the test value > highLimit would fail for any value and the trip could not fire. An
// infinite limit would be passed either by no finite value or by all of them.
const auto finite = [](App&, float value) { return std::isfinite(value); };

/// Of the per-point arrays: the field of the point that the index names.
template <class Point, class Field>
RegisterRow column(std::string name, std::vector<Point> App::*table, Field Point::*field)
{
    // Only pointers to members go into the row, not addresses of elements, so the row stays usable
    // after a vector of points, wells or log entries has been resized.
    return anyReg(std::move(name), place(table).each()[field]);
}

// T is spelled out at each use because RegisterRow no longer carries the field's type. The number
// is explicit too, so moving a line within a list does not change an array's number.
template <class T>
RegisterArray columnArray(u32 number, RegisterRow row)
{
    return registerColumn<T>(number, std::move(row));
}

} // namespace

// Returns the one table for all shutdown apps. As it is shared, nothing in a row may depend on one
// instance or on its present counts; a row that computes its value, such as the state of an analog
// input, receives the app as a parameter and checks the index itself.
const RegisterMap& cShutdownApp::Registers() const
{
    std::vector<RegisterArray> arrays = SettingsArrays();
    // The loop variable is a copy because the elements of a braced list are const and cannot be
    // moved from; the arrays inside the copy can then be moved into the joined vector.
    for (std::vector<RegisterArray> more : {PointArrays(), WellArrays()})
        std::ranges::move(more, std::back_inserter(arrays));
    // A function's static is initialised once even if several threads arrive together: the first
    // caller builds the map, the others wait, and later calls return the same object.
    static const RegisterMap map(std::move(arrays));
    return map;
}

// Passes each change on to the base class first. A change in the slot array already carries code
// 42 from its row; it is then passed on a second time as a copy in which only the code differs, so
// a slot write gives 42 followed by 43.
void cShutdownApp::OnLoggedChange(const RegisterChange& change)
{
    CqdApp::OnLoggedChange(change);
    if (change.array == WellSlots) {
        RegisterChange again = change;
        again.event = wellSlotSecondEvent;
        CqdApp::OnLoggedChange(again);
    }
}

// Takes the place of a plain store when the mode register is written, because some transitions
// leave work for the tick. It only notes that work: HandleRestart does the starting and
// CountManualTimeout the counting. The timeout's own return to Running sets bytes_.mode directly,
// so it does not pass through here and makes no start request.
void cShutdownApp::SetControlMode(ControlMode mode)
{
    // The old mode decides what follows: writing the mode that is already set must neither reload
    // the countdown nor ask for a start.
    const ControlMode was = std::exchange(bytes_.mode, mode);
    // Only the step from Running to Manual loads the countdown. With manualLimit at 600 it begins
    // at 600; coming from Disabled leaves manualCountdown as it was, and 0 there means that no
    // timeout is pending.
    if (was == ControlMode::Running && mode == ControlMode::Manual && bytes_.manualTimeout)
        words_.manualCountdown = words_.manualLimit;
    // TakeRequest uses this up while the site is tripped or counting down to a start. If the site
    // is neither, CheckRunning drops it.
    if (was != ControlMode::Running && mode == ControlMode::Running)
        startRequest_ = true;
}

// The write's event was posted without the lock, so the table may have shrunk meanwhile.
void cShutdownApp::FillWellAddresses(u32 index)
{
    if (index >= wells_.size())
        return;
    Well& well = wells_[index];
    const u8 slot = well.slot;
    // Slot 0 stands for no assigned app, so the addresses become the default RegAddr instead of
    // registers in slot 0. With slot 3, each becomes the named plunger register in slot 3.
    const auto in = [slot](AppRegister reg) { return slot == 0 ? RegAddr{} : reg.in(slot); };
    // All six addresses are replaced together, so one that a host had set singly through arrays 35
    // to 39 is lost when the slot is written again.
    well.stateSource = in(PlungerRegister::state);
    well.openReasonSource = in(PlungerRegister::openReason);
    well.holdTarget = in(PlungerRegister::scheduledHold);
    // The fail reason is written to and read back from the same plunger register, so this target
    // and failReasonSource start out equal. Array 38 can redirect the target later, whereas the
    // source in array 41 is read-only.
    well.failReasonTarget = in(PlungerRegister::failReason);
    well.resetTarget = in(PlungerRegister::resetController);
    well.failReasonSource = in(PlungerRegister::failReason);
}

// Event codes are the rows of the description table that hosts know, which is ordered by subject and not by
// register.
// clang-format off
// NOLINTNEXTLINE(readability-function-size): a table of rows, one a register or field, read as a table
std::vector<RegisterArray> cShutdownApp::SettingsArrays()
{
    // These name the app's blocks by pointer to member, since the table is built once for all
    // instances. A row then picks its field or element out of the block.
    const auto bytes = place(&App::bytes_);
    const auto addresses = place(&App::addresses_);
    const auto flags = place(&App::flags_);
    const auto floats = place(&App::floats_);
    const auto words = place(&App::words_);
    const auto schedule = place(&App::schedule_);
    const auto texts = place(&App::texts_);
    // Makes the follow-up for a count register. It relies on the new count being stored in bytes_
    // already, as it reads the count from there: writing 8 to register 3 of array 1 ends in
    // AllocAnalogInputs(8).
    const auto rebuilt = [](void (App::*alloc)(u8), u8 ByteBlock::*count) {
        return [alloc, count](App& app) { (app.*alloc)(app.bytes_.*count); };
    };
    // Attached through afterUnlock to the counts of analog inputs, digital inputs and outputs, so
    // that the refresh is not requested in the middle of the change. The well count and the log
    // size do not ask for it.
    const auto refreshLayout = [](App&) { requestWebXmlRefresh(); };
    // Array numbers and row indices are addresses that other apps use, so a new row must not shift
    // an old one. Four rows take their index from ShutdownRegister; the literal 3, 4 and 14 in
    // array 1 have to agree with its loop sizes. The logs() codes are independent of the index, so
    // 58 may follow 15. Clear Log stores nothing: it reads as 0, accepts only a nonzero byte and
    // then empties the log. Text 2 reads back what StateText gives, while a write goes to
    // texts_[2].
    return {
        registerArray<RegText>(0, "Texts", {
            reg(0, "Name").reads(&App::GetName).writes(&App::SetName),
            reg(1, "Note", texts[1]).then(&App::MarkDirty),
            reg(2, "System state, or a note when written").reads(&App::StateText)
                .writes([](App& app, std::string_view text) { app.texts_[2] = text; }).then(&App::MarkDirty),
        }),
        registerArray<u8>(1, "Settings and states", {
            reg(0, "Cause of the last evaluation", bytes[&ByteBlock::tripCause]).onChange(&App::MarkDirty),
            reg(1, "Shutdown System Control ", bytes[&ByteBlock::mode]).logs(0).writes(&App::SetControlMode)
                .onChange(&App::MarkDirty),
            reg(2, "Shutdown Clear Log").logs(1).readsBytes([](App&, qd::Bytes to) { return store(to, u8{0}); })
                .accepts([](App&, u8 value) { return value != 0; }).runs(&App::ClearLog),
            reg(3, "Shutdown Number of AIs", bytes[&ByteBlock::analogCount]).logs(2)
                .onChange(rebuilt(&App::AllocAnalogInputs, &ByteBlock::analogCount)).afterUnlock(refreshLayout),
            reg(4, "Shutdown Number of DIs", bytes[&ByteBlock::digitalCount]).logs(3)
                .onChange(rebuilt(&App::AllocDigitalInputs, &ByteBlock::digitalCount)).afterUnlock(refreshLayout),
            reg(5, "Shutdown Number of Wells", bytes[&ByteBlock::wellCount]).logs(4)
                .onChange(rebuilt(&App::AllocWells, &ByteBlock::wellCount)),
            reg(6, "Has wells", bytes[&ByteBlock::hasWells]).onChange(&App::MarkDirty),
            reg(7, "Shutdown Manual Timeout Enable", bytes[&ByteBlock::manualTimeout]).logs(5).onChange(&App::MarkDirty),
            reg(8, "Shutdown Well Schedule Option", schedule[&Schedule::on]).logs(6),
            reg(9, "Shutdown Wells Opened Max", schedule[&Schedule::mostOpen]).logs(7),
            reg(10, "Shutdown Wells Currently Open", schedule[&Schedule::open]).logs(8),
            reg(11, "Shutdown Well Schedule Algorithm", schedule[&Schedule::fromLastReleased]).logs(9),
            reg(12, "Shutdown Well Next To Open", schedule[&Schedule::lastReleased]).logs(10),
            reg(13, "Shutdown Well Log Size", bytes[&ByteBlock::logSize]).logs(11)
                .onChange(rebuilt(&App::AllocLog, &ByteBlock::logSize)),
            reg(14, "Shutdown DO Size", bytes[&ByteBlock::outputCount]).logs(12)
                .onChange(rebuilt(&App::AllocDigitalOutputs, &ByteBlock::outputCount)).afterUnlock(refreshLayout),
            reg(15, "Shutdown DI Polarity", bytes[&ByteBlock::shutdownButtonPolarity]).logs(13).onChange(&App::MarkDirty),
            reg(16, "Shutdown Power Alarm Enable", bytes[&ByteBlock::powerAlarm]).logs(14).onChange(&App::MarkDirty),
            reg(ShutdownRegister::systemState.index, "System state", bytes[&ByteBlock::state]).onChange(&App::MarkDirty),
            reg(18, "Shutdown Reset Button Polarity", bytes[&ByteBlock::resetButtonPolarity]).logs(15).onChange(&App::MarkDirty),
            reg(19, "Shutdown Startup Action", bytes[&ByteBlock::keepsRunningAtBoot]).logs(58).onChange(&App::MarkDirty),
        }),
        registerArray<RegAddr>(2, "Inputs and output", {
            reg(0, "Shutdown Reset Button Register", addresses[&Addresses::resetButton]).logs(16).onChange(&App::MarkDirty),
            reg(1, "Shutdown Power Monitor AI Register", addresses[&Addresses::powerMonitor]).logs(17).onChange(&App::MarkDirty),
            reg(2, "Shutdown Status DO Register", addresses[&Addresses::statusOutput]).logs(18).onChange(&App::MarkDirty),
            reg(3, "Shutdown Remote DI Register", addresses[&Addresses::shutdownButton]).logs(19).onChange(&App::MarkDirty),
        }),
        registerArray<u8>(3, "Flags", {
            reg(ShutdownRegister::tripped.index, "Tripped", flags[&shutdown::Flags::tripped]).onChange(&App::MarkDirty),
            reg(ShutdownRegister::resetCommand.index, "Shutdown Reset System", flags[&shutdown::Flags::resetCommand]).logs(55).onChange(&App::MarkDirty),
            reg(2, "Shutdown Reset Button", flags[&shutdown::Flags::resetButton]).logs(20).onChange(&App::MarkDirty),
            reg(3, "An analog source was held", flags[&shutdown::Flags::sourceFailure]).onChange(&App::MarkDirty),
            reg(4, "Power was low", flags[&shutdown::Flags::powerLow]).onChange(&App::MarkDirty),
            reg(5, "Power was high", flags[&shutdown::Flags::powerHigh]).onChange(&App::MarkDirty),
            reg(6, "Status output", flags[&shutdown::Flags::statusOutput]).onChange(&App::MarkDirty),
            reg(7, "Shutdown Shutdown Button", flags[&shutdown::Flags::shutdownButton]).logs(56).onChange(&App::MarkDirty),
            reg(ShutdownRegister::remoteShutdown.index, "Shutdown Remote Value", flags[&shutdown::Flags::remoteShutdown]).logs(21).onChange(&App::MarkDirty),
        }),
        registerArray<float>(4, "Power", {
            reg(0, "Shutdown Power Value", floats[&Floats::power]).unit("V").logs(22).accepts(finite).onChange(&App::MarkDirty),
            reg(1, "Shutdown Power Low SetPoint", floats[&Floats::powerLow]).unit("V").logs(23).accepts(finite).onChange(&App::MarkDirty),
            reg(2, "Shutdown Power High SetPoint", floats[&Floats::powerHigh]).unit("V").logs(24).accepts(finite).onChange(&App::MarkDirty),
        }),
        registerArray<u32>(5, "Times", {
            regs(0, 10, "Times of the first version's log", words[&Words::oldLogTimes].each()).unit("s since 1970").onChange(&App::MarkDirty),
            reg(10, "Restart countdown", words[&Words::restartCountdown]).unit("s").onChange(&App::MarkDirty),
            reg(11, "Shutdown Reset Limit", words[&Words::resetLimit]).unit("s").logs(25).onChange(&App::MarkDirty),
            reg(12, "Last start", words[&Words::lastStartAt]).unit("s since 1970").onChange(&App::MarkDirty),
            reg(13, "Schedule timer", schedule[&Schedule::timer]).unit("s"),
            reg(14, "Shutdown Well Open Delay", schedule[&Schedule::openDelay]).unit("s").logs(26),
            reg(15, "Manual countdown", words[&Words::manualCountdown]).unit("s").onChange(&App::MarkDirty),
            reg(16, "Shutdown Maunual Auto Enable Limit", words[&Words::manualLimit]).unit("s").logs(27).onChange(&App::MarkDirty),
        }),
        columnArray<u8>(6, column("Type of log entry n", &App::log_, &LogEntry::type).then(&App::MarkDirty)),
        columnArray<u8>(7, column("Cause or point of log entry n", &App::log_, &LogEntry::detail).then(&App::MarkDirty)),
        columnArray<RegText>(8, anyReg("Text of log entry n").reads(&App::LogText)),
        columnArray<u32>(9, column("Time of log entry n", &App::log_, &LogEntry::time).unit("s since 1970").then(&App::MarkDirty)),
    };
}

// Each array holds one field of all points, so a point is spread over many arrays under one index:
// analog input 2 has its source at index 2 of array 10 and its high limit at index 2 of array 13.
std::vector<RegisterArray> cShutdownApp::PointArrays()
{
    using AI = AnalogPoint;
    using DI = DigitalPoint;
    using DO = OutputPoint;
    constexpr auto ai = &App::analogs_;
    constexpr auto di = &App::digitals_;
    constexpr auto out = &App::outputs_;
    // The counters live in vectors parallel to the points, so a row reaches the bare element and
    // needs no field. They are read-only because the trip checks compare them with the time
    // limits; a value set from outside would shorten or lengthen a running delay.
    const auto counter = [](auto table) {
        return anyReg("Delay counter", place(table).each()).readOnly();
    };
    // Array 12, the analog values, has no finite test, unlike the limits in 13 and 14: a NaN value
    // is let in and CheckAnalogInputs counts it as past the high limit. The list is grouped by
    // kind of point, not by number, which is why 29, 48, 49 and 56 stand with the analog inputs.
    return {
        columnArray<RegAddr>(10, column("Shutdown AI Register", ai, &AI::source).logs(28).onChange(&App::MarkDirty)),
        columnArray<RegText>(11, column("Shutdown AI Name", ai, &AI::name).logsAlways(29).then(&App::MarkDirty)),
        columnArray<float>(12, column("Value of analog input n", ai, &AI::value)),
        columnArray<float>(13, column("Shutdown AI High Limit", ai, &AI::highLimit).logs(30).accepts(finite).onChange(&App::MarkDirty)),
        columnArray<float>(14, column("Shutdown AI Low Limit", ai, &AI::lowLimit).logs(31).accepts(finite).onChange(&App::MarkDirty)),
        columnArray<u8>(15, column("High limit of analog input n tripped", ai, &AI::highTripped).onChange(&App::MarkDirty)),
        columnArray<u8>(16, column("Low limit of analog input n tripped", ai, &AI::lowTripped).onChange(&App::MarkDirty)),
        columnArray<u8>(17, column("Shutdown AI Reset HoldOff", ai, &AI::holdOffBits).logs(32).onChange(&App::MarkDirty)),
        columnArray<u16>(18, column("Shutdown AI Time Limit", ai, &AI::timeLimit).unit("s").logs(33).onChange(&App::MarkDirty)),
        columnArray<u16>(19, counter(&App::analogCounters_)),
        columnArray<u8>(29, column("Shutdown AI Enable", ai, &AI::enable).logs(34).onChange(&App::MarkDirty)),
        columnArray<RegText>(48, column("Shutdown AI Units", ai, &AI::units).logsAlways(35).then(&App::MarkDirty)),
        columnArray<u8>(49, column("Source of analog input n held", ai, &AI::sourceHeld).readOnly()),
        columnArray<u8>(56, anyReg("State of analog input n: 1 low, 2 high").reads([](App& app, u32 point) {
            // Worked out at each read, not stored: 0 for neither, 1 for low, 2 for high. Both bits
            // give 3, as when the low limit is 80, the high limit 20 and the value 50. An index
            // past the present points yields no value instead of reading beyond the vector.
            return point < app.analogs_.size()
                ? std::optional(u8(app.analogs_[point].highTripped << 1 | app.analogs_[point].lowTripped))
                : std::nullopt;
        })),

        columnArray<RegAddr>(20, column("Shutdown DI Register", di, &DI::source).logs(36).onChange(&App::MarkDirty)),
        columnArray<RegText>(21, column("Shutdown DI Name", di, &DI::name).logs(37).onChange(&App::MarkDirty)),
        columnArray<u8>(22, column("Value of digital input n", di, &DI::value).then(&App::MarkDirty)),
        columnArray<u8>(23, column("Shutdown DI Polarity", di, &DI::polarity).logs(38).onChange(&App::MarkDirty)),
        columnArray<u8>(24, column("Digital input n tripped", di, &DI::tripped).then(&App::MarkDirty)),
        columnArray<u8>(25, column("Shutdown DI Holdoff Action", di, &DI::tripsInHoldOff).logs(39).onChange(&App::MarkDirty)),
        columnArray<u8>(26, column("Shutdown DI Enable", di, &DI::enable).logs(40).onChange(&App::MarkDirty)),
        columnArray<u16>(27, column("Shutdown DI Time Limit", di, &DI::timeLimit).unit("s").logs(41).onChange(&App::MarkDirty)),
        columnArray<u16>(28, counter(&App::digitalCounters_)),

        columnArray<RegAddr>(50, column("Shutdown DO Register", out, &DO::target).logs(51).onChange(&App::MarkDirty)),
        columnArray<RegText>(51, column("Shutdown DO Name", out, &DO::name).logs(52).onChange(&App::MarkDirty)),
        columnArray<u8>(52, column("Value of digital output n", out, &DO::value)),
        columnArray<u8>(53, column("Shutdown DO Action", out, &DO::action).logs(53).onChange(&App::MarkDirty)),
        columnArray<u32>(54, column("Shutdown DO Time Limit", out, &DO::pulseSeconds).unit("s").logs(54).onChange(&App::MarkDirty)),
        columnArray<u32>(55, anyReg("Pulse counter", place(&App::pulseCounters_).each()).unit("s").readOnly()),
    };
}

// Gives the wells' registers. Array 30 fills the addresses before it marks the app dirty, so the
// derived addresses belong to the same change as the slot.
std::vector<RegisterArray> cShutdownApp::WellArrays()
{
    constexpr auto wells = &App::wells_;
    // Arrays 31, 32 and 42 hold what TakeWells copies from each well's sources, so a value written
    // there by a host can be replaced at the next tick.
    return {
        columnArray<u8>(WellSlots, column("Shutdown Well Application Number(Plunger)", wells, &Well::slot)
            .logsAlways(wellSlotEvent).then(&App::FillWellAddresses).then(&App::MarkDirty)),
        columnArray<u8>(31, column("Plunger state of well n", wells, &Well::state).onChange(&App::MarkDirty)),
        columnArray<u8>(32, column("Open reason of well n", wells, &Well::openReason).onChange(&App::MarkDirty)),
        columnArray<u8>(33, column("Shutdown Well Option Shutdown", wells, &Well::toldOfShutdowns).logs(44).onChange(&App::MarkDirty)),
        columnArray<u8>(34, column("Shutdown Well Option Schedule", wells, &Well::scheduled).logs(45).onChange(&App::MarkDirty)),
        columnArray<RegAddr>(35, column("Shutdown Well Adr State", wells, &Well::stateSource).logs(46).onChange(&App::MarkDirty)),
        columnArray<RegAddr>(36, column("Shutdown Well Adr Status", wells, &Well::openReasonSource).logs(47).onChange(&App::MarkDirty)),
        columnArray<RegAddr>(37, column("Shutdown Well Adr Hold DO", wells, &Well::holdTarget).logs(48).onChange(&App::MarkDirty)),
        columnArray<RegAddr>(38, column("Shutdown Well Adr Fail Reason DO", wells, &Well::failReasonTarget).logs(49).onChange(&App::MarkDirty)),
        columnArray<RegAddr>(39, column("Shutdown Well Adr Reset DO", wells, &Well::resetTarget).logs(50).onChange(&App::MarkDirty)),
        columnArray<u8>(40, column("Shutdown Measurement", wells, &Well::open).logs(57).onChange(&App::MarkDirty)),
        columnArray<RegAddr>(41, column("Fail reason source of well n", wells, &Well::failReasonSource).readOnly()),
        columnArray<u8>(42, column("Fail reason of well n", wells, &Well::failReason).onChange(&App::MarkDirty)),
    };
}
// clang-format on

} // namespace qd
