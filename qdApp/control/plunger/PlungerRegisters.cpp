/*
 * Presents the app's live records, logs and day counters as numbered register arrays that other
 * apps and hosts can read and, for settings, write. One table is built on first use from static
 * builder functions and then serves every instance, so a row holds no app of its own: its
 * accessors receive the app at each read or write and work directly on that app's storage. The
 * arrays of settings come first because their order decides the codes under which changes are
 * logged. The arrays of logs and statistics are appended afterwards and offer no writes. Rows that
 * pass through SettingsArray report changes to MarkSettingWritten.
 */
#include "control/plunger/PlungerApp.h"
#include "framework/DescribedRegisters.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Numbers.h"
#include "qdCommon/Time.h"

#include <fmt/core.h>

namespace qd {

using namespace plunger;

namespace {

using App = CplungerApp;
using Cycle = PlungerCycleRecord;

// Keeps fractions, so 90 s reads as 1.5 min. A float holds whole numbers exactly only up to
// 16,777,216, so larger counts of seconds may be rounded.
float inMinutes(u32 seconds)
{
    return static_cast<float>(seconds) / secondsPerMinute;
}

// Hours don't wrap at a day and the width of two is only a minimum: 90,061 s gives "25:01:01" and
// 360,000 s gives "100:00:00".
std::string clockText(u32 seconds)
{
    return fmt::format("{:02}:{:02}:{:02}", seconds / secondsPerHour, seconds % secondsPerHour / secondsPerMinute,
                       seconds % secondsPerMinute);
}

// Makes one log field into an array of its own, with the index choosing the entry. T is the type
// the reader sees and may differ from the stored Field, as with the reasons, which are shown as
// s16.
template <class T, class Field>
RegisterArray logColumn(u32 number, std::string name, const Place<Field>& field, std::string unit = {})
{
    return registerColumn<T>(number, anyReg(std::move(name), field).unit(std::move(unit)).readOnly());
}

} // namespace

// The map is a function-local static: the first call builds it, and the reference stays valid for
// later callers. The builders are called without an app's state, so anything that differs between
// wells has to be fetched inside a row's accessor.
const RegisterMap& CplungerApp::Registers() const
{
    // The described registers of arrays 1 to 5 log under the codes of their positions, but for four stretches that
    // hosts know shifted, so that the codes 37, 144 and 158 stand twice and 294, 331 and 332 not at all.
    static constexpr EventCodeShift shifts[] = {{38, 145, 1}, {146, 160, 2}, {161, 296, 3}, {297, 332, 2}};
    // Order matters here: a described register inserted in the middle moves the codes of those
    // behind it, and the ranges above would have to move along. Each range takes its last number
    // off the position: position 145 logs as 144, and so does 146, since the second range takes
    // off 2.
    static const RegisterMap settings(describedInOrder(
        {TextArray(), OptionArray(), CountArray(), WiringArray(), TimeArray(), ValueArray(), MinuteArray()}, shifts));
    // Logs and statistics are joined on outside describedInOrder, so they take up no positions and
    // can grow without disturbing the event codes.
    static const RegisterMap map(RegisterMap(settings, LogArrays()), StatisticsArrays());
    return map;
}

/// Other apps write the same values every second, which must not wear out the flash: only a change is saved.
RegisterArray CplungerApp::SettingsArray(u32 number, std::string name, RegType type, std::vector<RegisterRow> rows)
{
    // The rows were passed by value, so the handler is added to this function's own copies before
    // they are moved into the array.
    for (RegisterRow& row : rows)
        row.onChange(&App::MarkSettingWritten);
    return {number, std::move(name), type, regTypeWidth(type), std::move(rows)};
}

// The mode outranks the state: the cycle's state shows only in automatic mode, and a mode that is
// neither automatic nor manual reads as "Disabled". The views point to string literals, so they
// outlive the call.
std::string_view CplungerApp::StateText() const
{
    // Indexed by the numeric value of State, so the order must follow that enumeration.
    constexpr std::string_view names[] = {"Failed", "Closing", "Closed", "Arriving", "Blow", "Arrived", "After Flow"};
    if (option_.mode != Mode::Automatic)
        return option_.mode == Mode::Manual ? "Manual" : "Disabled";
    const size_t state = static_cast<size_t>(option_.state);
    // The state is a register value kept across restarts, so it is checked before it is used as an
    // index; 7 or more gives "Unknown".
    return state < std::size(names) ? names[state] : "Unknown";
}

// clang-format off
RegisterArray CplungerApp::TextArray()
{
    // The timer texts are formatted at each read and can't be written. Indexes are given
    // explicitly, so the gap from 7 to 9 leaves the note at 10.
    return registerArray<RegText>(0, "Texts", {
        reg(0, "Name").reads(&App::GetName).writes(&App::SetName),
        reg(1, "Mode or state").reads(&App::StateText),
        reg(2, "Limit of the running timer").unit("h:m:s").reads([](App& app) { return clockText(app.time_.shown.limit); }),
        reg(3, "Running timer").unit("h:m:s").reads([](App& app) { return clockText(app.time_.shown.elapsed); }),
        reg(4, "Limit of the open or close timer").unit("h:m:s").reads([](App& app) { return clockText(app.time_.shownCopy.limit); }),
        reg(5, "Open or close timer").unit("h:m:s").reads([](App& app) { return clockText(app.time_.shownCopy.elapsed); }),
        reg(6, "Station").reads(&App::GetStation).writes(&App::SetStation),
        reg(10, "Note", place(&App::note_)).onChange(&App::MarkSettingWritten),
    });
}

// A second view of the storage behind array 4, not a copy, so a write in either unit shows in
// both.
RegisterArray CplungerApp::MinuteArray()
{
    // Treats Times as 376 / 4 = 94 consecutive u32 values, with index i at byte 4 * i. This holds
    // only while each field is four bytes wide, or made up of such fields.
    return SettingsArray(6, "Times in minutes", RegTypeFLOAT, {
        regs(0, sizeof(Times) / sizeof(u32), "The same index of array 4").unit("min")
            .reads([](App& app, u32 index) { return inMinutes(load<u32>(bytesOf(app.time_), index * sizeof(u32))); })
            .writes([](App& app, u32 index, float minutes) {
                // Parts of a second are dropped: 1.5 min stores 90 s, and 0.51 min stores 30 s
                // rather than 30.6.
                store(writableBytesOf(app.time_), truncateTo<u32>(minutes * secondsPerMinute), index * sizeof(u32));
            }),
    });
}

// Turns the logs from records into columns, one array per field. Several fields appear twice,
// counted once from entry n and once from the current entry, or once in seconds and once in
// minutes.
std::vector<RegisterArray> CplungerApp::LogArrays()
{
    const auto entry = place(&App::CycleEntry);
    // Starts at the current entry instead of entry 0, so index 0 reads currentEntry and index 2
    // reads currentEntry + 2.
    const auto cycle = place([](App& app, u32 n) { return app.CycleEntry(currentEntry + n); });
    const auto event = place(&App::eventLog_).each();
    // Tests the entry before following the field pointer, and answers with no value for an absent
    // entry, which keeps it distinct from a time of 0 min. The field is captured by value because
    // the accessor outlives this call.
    const auto minutes = [](u32 number, std::string name, u32 Cycle::*field) {
        return registerColumn<float>(number, anyReg(std::move(name)).unit("min").reads([field](App& app, u32 n) {
            return app.CycleEntry(n) ? std::optional(inMinutes(app.CycleEntry(n)->*field)) : std::nullopt;
        }));
    };
    // Gives an entry only if another follows it: when entry 5 is the last, n = 4 gives entry 4 but
    // n = 5 gives null.
    const auto allButLast = place([](App& app, u32 n) { return app.CycleEntry(n + 1) ? app.CycleEntry(n) : nullptr; });
    // Pressures, rates and volumes are passed on as logged, without conversion, so their unit is
    // whatever the meter uses.
    const std::string stamp = "s since 1970", pressure = "meter's pressure", rate = "meter's flow rate", volume = "meter's volume";
    // A failure is part of its cycle entry, so index n of arrays 13 and 28 belongs to the same
    // cycle as index n of the others. Numbers 29 and 40 are left out here because StatisticsArrays
    // uses them.
    return {
        logColumn<s16>(10, "Open reason of entry n", entry[&Cycle::openReason]),
        logColumn<s16>(11, "Close reason of entry n", entry[&Cycle::closeReason]),
        logColumn<s16>(12, "Arrival status of entry n", entry[&Cycle::arrivalStatus]),
        logColumn<s16>(13, "Reason of failure n", entry[&Cycle::failReason]),
        logColumn<s16>(14, "Blow reason of entry n", entry[&Cycle::blowReason]),
        logColumn<s16>(15, "Open reason of entry n + 1", cycle[&Cycle::openReason]),
        logColumn<float>(16, "Line at open of entry n + 1", cycle[&Cycle::lineAtOpen], pressure),
        logColumn<float>(17, "Casing at open of entry n + 1", cycle[&Cycle::casingAtOpen], pressure),
        logColumn<float>(18, "Tubing at open of entry n + 1", cycle[&Cycle::tubingAtOpen], pressure),
        logColumn<float>(19, "Slug at open of entry n + 1", cycle[&Cycle::slugAtOpen], "bbl"),
        logColumn<u32>(20, "Entry n opened at", entry[&Cycle::openedAt], stamp),
        logColumn<u32>(21, "Entry n closed at", entry[&Cycle::closedAt], stamp),
        logColumn<u32>(22, "Entry n arrived at", entry[&Cycle::arrivedAt], stamp),
        logColumn<u32>(23, "Off time of entry n", entry[&Cycle::offTime], "s"),
        logColumn<u32>(24, "Flow time of entry n", entry[&Cycle::flowTime], "s"),
        logColumn<u32>(25, "Arrival time of entry n", entry[&Cycle::arrivalTime], "s"),
        logColumn<u32>(26, "Blow time of entry n", entry[&Cycle::blowTime], "s"),
        logColumn<u32>(27, "Blow valve of entry n opened at", entry[&Cycle::blownAt], stamp),
        logColumn<u32>(28, "Time of failure n", entry[&Cycle::failedAt], stamp),
        logColumn<float>(30, "Line at open of entry n", entry[&Cycle::lineAtOpen], pressure),
        logColumn<float>(31, "Casing at open of entry n", entry[&Cycle::casingAtOpen], pressure),
        logColumn<float>(32, "Tubing at open of entry n", entry[&Cycle::tubingAtOpen], pressure),
        logColumn<float>(33, "Slug at open of entry n", entry[&Cycle::slugAtOpen], "bbl"),
        logColumn<float>(34, "Line at close of entry n", entry[&Cycle::lineAtClose], pressure),
        logColumn<float>(35, "Casing at close of entry n", entry[&Cycle::casingAtClose], pressure),
        logColumn<float>(36, "Tubing at close of entry n", entry[&Cycle::tubingAtClose], pressure),
        logColumn<float>(37, "Slug at close of entry n", entry[&Cycle::slugAtClose], "bbl"),
        logColumn<float>(38, "Volume of entry n", entry[&Cycle::volume], volume),
        logColumn<float>(39, "Flow rate at close of entry n", entry[&Cycle::flowRateAtClose], rate),
        logColumn<float>(41, "Line at arrival of entry n", entry[&Cycle::lineAtArrival], pressure),
        logColumn<float>(42, "Casing at arrival of entry n", entry[&Cycle::casingAtArrival], pressure),
        logColumn<float>(43, "Tubing at arrival of entry n", entry[&Cycle::tubingAtArrival], pressure),
        logColumn<float>(44, "Flow rate at arrival of entry n", entry[&Cycle::flowRateAtArrival], rate),
        logColumn<s16>(45, "Close reason of entry n + 1", cycle[&Cycle::closeReason]),
        logColumn<float>(46, "Line at close of entry n + 1", cycle[&Cycle::lineAtClose], pressure),
        logColumn<float>(47, "Casing at close of entry n + 1", cycle[&Cycle::casingAtClose], pressure),
        logColumn<float>(48, "Tubing at close of entry n + 1", cycle[&Cycle::tubingAtClose], pressure),
        logColumn<float>(49, "Slug at close of entry n + 1", cycle[&Cycle::slugAtClose], "bbl"),
        minutes(50, "Off time of entry n", &Cycle::offTime),
        minutes(51, "Flow time of entry n", &Cycle::flowTime),
        minutes(52, "Arrival time of entry n", &Cycle::arrivalTime),
        minutes(53, "Blow time of entry n", &Cycle::blowTime),
        logColumn<float>(54, "Volume of entry n + 1", cycle[&Cycle::volume], volume),
        logColumn<float>(55, "Flow rate at close of entry n + 1", cycle[&Cycle::flowRateAtClose], rate),
        registerColumn<u32>(56, regs(1, maxLogSize, "Entry n - 1 closed at", allButLast[&Cycle::closedAt]).unit(stamp).readOnly()),
        registerColumn<u32>(57, regs(1, maxLogSize, "Entry n - 1 opened at", allButLast[&Cycle::openedAt]).unit(stamp).readOnly()),
        logColumn<u32>(60, "Time of event n", event[&PlungerEventRecord::time], stamp),
        logColumn<u32>(61, "Code of event n", event[&PlungerEventRecord::code]),
        logColumn<float>(62, "Value of event n", event[&PlungerEventRecord::value]),
        registerArray<float>(63, "Reserved", {}),
        registerArray<float>(64, "Reserved", {}),
        registerArray<float>(65, "Reserved", {}),
    };
}

std::vector<RegisterArray> CplungerApp::StatisticsArrays()
{
    using Day = DayStatistics;
    const auto all = place(&App::statistics_);
    // Both days share one record type, so the same Day field pointers serve either.
    const auto today = all[&Statistics::today], yesterday = all[&Statistics::yesterday];
    // The indexes are fixed by hand and mix the two days, so neighbouring registers needn't belong
    // together. In array 40, indexes 4 to 7 read as 0.
    return {
        registerArray<u32>(29, "Statistics", {
            reg(0, "Last reset of the controller", all[&Statistics::controllerResetAt]).unit("s since 1970").readOnly(),
            reg(1, "Total cycles", all[&Statistics::cycles]).readOnly(),
            reg(2, "Open today", today[&Day::openSeconds]).unit("s").readOnly(),
            reg(3, "Last reset of the counters", all[&Statistics::countersResetAt]).unit("s since 1970").readOnly(),
            reg(4, "Arrivals today", today[&Day::arrivals]).readOnly(),
            reg(5, "Closed today", today[&Day::closedSeconds]).unit("s").readOnly(),
            reg(6, "Open yesterday", yesterday[&Day::openSeconds]).unit("s").readOnly(),
            reg(7, "Closed yesterday", yesterday[&Day::closedSeconds]).unit("s").readOnly(),
            reg(8, "Arrivals yesterday", yesterday[&Day::arrivals]).readOnly(),
        }),
        registerArray<float>(40, "Shares of the day", {
            reg(0, "Closed today", today[&Day::percentClosed]).unit("%").readOnly(),
            reg(1, "Open today", today[&Day::percentOpen]).unit("%").readOnly(),
            reg(2, "Closed yesterday", yesterday[&Day::percentClosed]).unit("%").readOnly(),
            reg(3, "Open yesterday", yesterday[&Day::percentOpen]).unit("%").readOnly(),
            regs(4, 4, "Reserved").reads([](App&) { return 0.0f; }),
        }),
    };
}
// clang-format on

} // namespace qd
