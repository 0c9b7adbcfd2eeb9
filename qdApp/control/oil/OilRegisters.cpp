/*
 * Maps register numbers to the fields of the tanks and of the record area, so that an access to an
 * array and item reaches the right bytes. Registers() builds the map once, from TankArrays for
 * each possible tank and AppArrays for what belongs to the app as a whole. The rows hold no
 * pointer to an app or tank: they are given the app at each access and find the tank through
 * TankAt. Rows of a tank's file pass through Saved, so that they call MarkChanged; the histories,
 * the record area and the tank count do not. Item numbers are written by hand, and
 * OilTransferRegister repeats some of them, so the two must agree.
 */
#include "control/oil/OilXferApp.h"
#include "framework/RegisterTable.h"

#include <cmath>
#include <fmt/core.h>

namespace qd {

using namespace oil;

namespace {

using App = CoilxferApp;

/// The arrays of a tank are its number times this, plus the kind.
constexpr u32 kindsPerTank = 13;
// The order is part of the register addresses: a kind inserted in the middle would move the later
// ones, and the last must stay below kindsPerTank. Kinds 0 to 5 and 12 lie in the tank's file,
// while 6 to 11 are the histories, which do not.
enum TankKind : u32 {
    Bytes0,
    Floats,
    Words,
    Longs,
    Results,
    Inputs,
    AveragedLevel2,
    AveragedLevel1,
    RawLevel1,
    Rates,
    SmoothedRates,
    Times,
    Profiles
};
// These lie above the tanks' arrays, whose highest number is 17 * 13 + 12 = 233 for the profiles
// of the 18th tank. The names after ReadyFlags count on from 251, so TankCount is array number 255
// and not a number of tanks.
enum AppArray : u32 { CommonInputs = 245, ReadyFlags = 251, RecordFloats, RecordWords, RecordLongs, TankCount };

// A float register can be sent any bit pattern, and a NaN or infinity would stay in every sum or
// average that takes it up. The app argument is not needed for the test.
const auto finite = [](App&, float value) { return std::isfinite(value); };

} // namespace

/// Each of these values of the record area, from `offset` on, as a register; a write stores it as it comes.
template <class T>
RegisterArray CoilxferApp::AreaArray(u32 number, std::string name, size_t offset, u32 count)
{
    // Turns an element number into its address in the record area of the app at hand, or null from
    // `count` on, which keeps both the read and the write inside the array. Element 7 of the
    // record values is at 36 + 7 * 4 = 64, the periodic record's level 1.
    const auto at = [offset, count](App& app, u32 element) -> u8* {
        return element < count ? reinterpret_cast<u8*>(&app.area_) + offset + element * sizeof(T) : nullptr;
    };
    // One row serves the whole array, since the element number comes with each call. The values
    // are moved as bytes because the packed fields may be unaligned for T.
    RegisterRow row = anyReg("Published records")
                          .readsBytes([at](App& app, u32 element, qd::Bytes to) -> u32 {
                              // An element past the end gives 0 bytes.
                              const u8* const from = at(app, element);
                              return from ? copyBytes(to, ConstBytes(from, sizeof(T))) : 0;
                          })
                          .writesBytes([at](App& app, u32 element, ConstBytes from) -> u32 {
                              // A write shorter than one value is refused with 0, so that no value
                              // is left half old and half new. Of a longer one, only the first
                              // sizeof(T) bytes can be stored.
                              u8* const to = at(app, element);
                              return to && from.size() >= sizeof(T) ? copyBytes(qd::Bytes(to, sizeof(T)), from) : 0;
                          });
    // The vector is filled by hand because a braced list would copy the row, where push_back can
    // move it.
    std::vector<RegisterRow> rows;
    rows.push_back(std::move(row));
    return registerArray<T>(number, std::move(name), std::move(rows));
}

/// A tank's rows mark its record to be saved.
std::vector<RegisterRow> CoilxferApp::Saved(u32 tank, std::vector<RegisterRow> rows)
{
    // The step is added to the row in place, so the result of then() is dropped and the same
    // vector goes back. The tank number is captured by value, since the rows outlive this call.
    for (RegisterRow& row : rows)
        static_cast<void>(std::move(row).then([tank](App& app) { app.MarkChanged(tank); }));
    return rows;
}

// The map is shared by all instances of the app and lives until the program ends. This works
// because its rows take the app as an argument, so nothing in them may capture `this`.
const RegisterMap& CoilxferApp::Registers() const
{
    // A local static is set up at the first call only, and the language makes calls from other
    // threads wait until it is complete.
    static const RegisterMap map = [] {
        std::vector<RegisterArray> arrays;
        // All 18 possible tanks get their arrays, whatever the present count, because the map is
        // not built again when SetTankCount is called. Whether a tank is there is a question for
        // TankAt at the time of access.
        for (u32 tank = 0; tank < mostTanks; ++tank)
            std::ranges::move(TankArrays(tank), std::back_inserter(arrays));
        std::ranges::move(AppArrays(), std::back_inserter(arrays));
        return RegisterMap(std::move(arrays));
    }();
    return map;
}

// clang-format off
// NOLINTNEXTLINE(readability-function-size): a table of rows, one a register or field, read as a table
std::vector<RegisterArray> CoilxferApp::TankArrays(u32 t)
{
    // `r` names a place inside tank t without touching it: the lambda runs when a register is
    // used, with the app of that access. Indexing it with a member pointer, and then with a
    // number, leads to a field or an array element.
    const auto r = place([t](App& app) { return app.TankAt(t); });
    // The third tank, t = 2, starts at 26, so its inputs are array 26 + 5 = 31. For the first tank
    // the array number is the kind itself, which is what the constants in OilTransferRegister rely
    // on.
    const u32 base = t * kindsPerTank;
    // Numbers count from 0, but the names shown count from 1: t = 0 is "tank 1".
    const std::string of = fmt::format("tank {}", t + 1);
    const auto name = [&](std::string_view what) { return fmt::format("{} of {}", what, of); };
    std::vector<RegisterArray> arrays;
    // Up to item 35 an item is the field's offset in the record less 68: the state, at 72, is item
    // 4. Items 36 to 65 continue in moreBytes at offset 784, behind everything that a file of the
    // first version holds, so the older offsets stay as they were.
    arrays.push_back(registerArray<u8>(base + Bytes0, name("Flags and states"), Saved(t, {
        reg(0, "Not used", r[&Tank::unused68]),
        reg(1, "Tank number in the tank gauge app, from 1", r[&Tank::tankNumber]),
        reg(2, "Enabled", r[&Tank::enabled]),
        reg(3, "Link request: 1 takes the gauge tank's readings as inputs", r[&Tank::linkRequest]),
        reg(4, "Transfer state: 0 idle, 1 rising, 2 transfer, 3 settling", r[&Tank::state]).within(0, 3),
        reg(5, "Transfer open", r[&Tank::transferOpen]),
        reg(6, "Histories set up", r[&Tank::historiesReady]),
        reg(7, "Status input A", r[&Tank::statusA]),
        reg(8, "Status input B", r[&Tank::statusB]),
        reg(9, "Detection profile, 0 to 3", r[&Tank::profile]).within(0, 3),
        reg(10, "Status input C", r[&Tank::statusC]),
        reg(11, "Run input", r[&Tank::run]),
        reg(12, "Level drop found", r[&Tank::levelDrop]),
        reg(13, "Off time over its limit", r[&Tank::offTime]),
        reg(14, "Contract hour", r[&Tank::contractHour]).unit("h").within(0, 23),
        reg(15, "Contract-hour state", r[&Tank::contractHourState]),
        reg(16, "Reset of the references", r[&Tank::reset]),
        reg(17, "Gravity observed at the fixed temperature", r[&Tank::fixedGravityTemperature]),
        regs(18, 3, "Daily, periodic and alarm record due", r[&Tank::recordFlag].each()),
        reg(21, "Log pulse", r[&Tank::logPulse]),
        reg(22, "Transfer open a minute ago", r[&Tank::wasOpen]),
        reg(23, "Ticket record due", r[&Tank::ticketFlag]),
        reg(24, "BS&W valid", r[&Tank::bswValid]),
        reg(25, "Gravity in range", r[&Tank::gravityInRange]),
        reg(26, "Gravity input present", r[&Tank::gravityPresent]),
        reg(27, "Ticketed within the hour", r[&Tank::justTicketed]),
        reg(28, "BS&W input present", r[&Tank::bswPresent]),
        reg(29, "Level spike pending", r[&Tank::spikePending]),
        reg(30, "Level invalid", r[&Tank::levelInvalid]),
        regs(31, 5, "Not used", r[&Tank::unused99].each()),
        regs(36, 30, "Not used", r[&Tank::moreBytes].each()),
    })));
    // Shortens the rows of this array and puts the finite test on each. The member pointer is one
    // of TankRecord because that is where the fields are declared, even when written as
    // &Tank::level1.
    const auto f = [&](u32 index, std::string what, float TankRecord::*field, std::string unit = "") {
        return reg(index, std::move(what), r[field]).unit(std::move(unit)).accepts(finite);
    };
    // Items 0 to 49 are the floats from offset 104 on, so item 28, the percent full, is at 104 +
    // 28 * 4 = 216. Item 50 jumps to offset 816, and the items from there to 89 run on to the end
    // of moreFloats at 976.
    arrays.push_back(registerArray<float>(base + Floats, name("Levels, volumes and settings"), Saved(t, {
        f(0, "Level 1", &Tank::level1, "level"),
        f(1, "Start level 1", &Tank::startLevel1, "level"),
        f(2, "Level 1 a minute ago", &Tank::previousMinuteLevel1, "level"),
        f(3, "Reference level 1", &Tank::referenceLevel1, "level"),
        f(4, "Rise threshold in force", &Tank::riseThreshold, "level"),
        f(5, "Change of level 1 over the last minute", &Tank::minuteChange, "level"),
        f(6, "Volume 1", &Tank::volume1, "volume"),
        f(7, "Start volume 1", &Tank::startVolume1, "volume"),
        f(8, "Not used", &Tank::unused136),
        f(9, "Level 2", &Tank::level2, "level"),
        f(10, "Start level 2", &Tank::startLevel2, "level"),
        f(11, "Reference level 2", &Tank::referenceLevel2, "level"),
        f(12, "Volume 2", &Tank::volume2, "volume"),
        f(13, "Start volume 2", &Tank::startVolume2, "volume"),
        f(14, "Not used", &Tank::unused160),
        f(15, "Rising rate", &Tank::risingRate, "level/min x 1000"),
        f(16, "Transfer rate threshold in force", &Tank::transferRate, "level/min x 1000"),
        f(17, "Upper stability band", &Tank::upperBand, "level/min x 1000"),
        f(18, "Lower stability band", &Tank::lowerBand, "level/min x 1000"),
        f(19, "Not used", &Tank::unused180),
        f(20, "Temperature sum of the transfer", &Tank::temperatureSum),
        f(21, "BS&W sum of the transfer", &Tank::bswSum),
        f(22, "API sum of the transfer", &Tank::apiSum),
        f(23, "Room volume", &Tank::roomVolume, "volume"),
        f(24, "Temperature", &Tank::temperature, "degF"),
        f(25, "Gravity reading: observed API gravity; with a gravity input, its relative density", &Tank::gravityReading),
        f(26, "BS&W value", &Tank::bswValue, "0.01 %"),
        f(27, "Total capacity", &Tank::totalCapacity, "volume"),
        f(28, "Percent full", &Tank::percentFull, "%"),
        f(29, "Level-drop limit", &Tank::levelDropLimit, "level"),
        f(30, "Daily input value", &Tank::dailyValue),
        f(31, "Daily input value of the previous day", &Tank::previousDailyValue),
        f(32, "Run percent", &Tank::runPercent, "%"),
        f(33, "Level of the last hourly check", &Tank::lastHourlyLevel, "level"),
        f(34, "Gravity observation temperature", &Tank::gravityTemperature, "degF"),
        f(35, "High level", &Tank::highPercent, "% full"),
        f(36, "High-high level", &Tank::highHighPercent, "% full"),
        f(37, "Level alarm reset", &Tank::alarmResetPercent, "% full"),
        f(38, "Level status: -1, the error code, or 0", &Tank::levelStatus),
        f(39, "Battery voltage", &Tank::batteryVoltage, "V"),
        f(40, "Rising reference", &Tank::risingReference, "level"),
        f(41, "Volume change since the start", &Tank::volumeChange, "volume"),
        f(42, "Spike limit", &Tank::spikeLimit, "level"),
        f(43, "Spike level", &Tank::spikeLevel, "level"),
        f(44, "Volume 1 transferred today", &Tank::volume1Today, "volume"),
        f(45, "Volume 2 transferred today", &Tank::volume2Today, "volume"),
        f(46, "Volume 1 transferred the previous day", &Tank::volume1PreviousDay, "volume"),
        f(47, "Volume 2 transferred the previous day", &Tank::volume2PreviousDay, "volume"),
        f(48, "Change of the day, volume 1", &Tank::dayChange1, "volume"),
        f(49, "Change of the day, volume 2", &Tank::dayChange2, "volume"),
        f(50, "Not used", &Tank::unused816),
        f(51, "Production 1 of the previous day", &Tank::production1, "volume"),
        f(52, "Production 2 of the previous day", &Tank::production2, "volume"),
        f(53, "Change of the day, total", &Tank::dayChangeTotal, "volume"),
        f(54, "Total production of the previous day", &Tank::totalProduction, "volume"),
        f(55, "Opening volume 1 of the day", &Tank::openingVolume1, "volume"),
        f(56, "Opening volume 2 of the day", &Tank::openingVolume2, "volume"),
        regs(57, 33, "Not used", r[&Tank::moreFloats].each()).accepts(finite),
    })));
    // Items 0 to 9 are the words from offset 304 on, two bytes each: the alarm word, item 3, is at
    // 310. Items 10 to 39 are moreWords. No value test is needed, as every bit pattern is a valid
    // whole number.
    arrays.push_back(registerArray<u16>(base + Words, name("Counts and codes"), Saved(t, {
        reg(0, "Temperature samples", r[&Tank::temperatureCount]),
        reg(1, "BS&W samples", r[&Tank::bswCount]),
        reg(2, "API samples", r[&Tank::apiCount]),
        reg(3, "Alarm word", r[&Tank::alarmWord]),
        reg(4, "Error code", r[&Tank::errorCode]),
        reg(5, "Last error code other than 0", r[&Tank::lastErrorCode]),
        reg(6, "Tickets since the last daily record", r[&Tank::ticketsSinceDaily]),
        regs(7, 3, "Not used", r[&Tank::unused318].each()),
        regs(10, 30, "Not used", r[&Tank::moreWords].each()),
    })));
    // Items 0 to 30 are the longs from offset 324 on: the ticket type, item 10, is at 364. The
    // ticket inputs stand in the order of the record and not of their own numbers, so input 10 is
    // item 4 and input 9 is item 5.
    arrays.push_back(registerArray<u32>(base + Longs, name("Times, counters and ticket inputs"), Saved(t, {
        reg(0, "Scan time", r[&Tank::scanTime]).unit("s since 1970"),
        reg(1, "Ticket word", r[&Tank::ticketWord]),
        reg(2, "Common ticket input 2 of the ticket", r[&Tank::input2]),
        reg(3, "Common ticket input 5 of the ticket", r[&Tank::input5]),
        reg(4, "Common ticket input 10 of the ticket", r[&Tank::input10]),
        reg(5, "Common ticket input 9 of the ticket", r[&Tank::input9]),
        reg(6, "Common ticket input 8 of the ticket", r[&Tank::input8]),
        reg(7, "Start of the transfer", r[&Tank::startTime]).unit("s since 1970"),
        reg(8, "End of the transfer", r[&Tank::endTime]).unit("s since 1970"),
        reg(9, "Ticket count", r[&Tank::ticketCount]),
        reg(10, "Ticket type: common ticket input 4 of the ticket", r[&Tank::ticketType]),
        reg(11, "Run minutes of the day", r[&Tank::runMinutes]).unit("min"),
        reg(12, "Off minutes of the day", r[&Tank::offMinutes]).unit("min"),
        reg(13, "Off-time limit", r[&Tank::offTimeLimit]).unit("min"),
        reg(14, "Run minutes of the previous day", r[&Tank::previousRunMinutes]).unit("min"),
        reg(15, "Common ticket input 11 of the ticket", r[&Tank::input11]),
        reg(16, "Log period", r[&Tank::logPeriod]).unit("min"),
        reg(17, "Minute counter", r[&Tank::minuteCounter]).unit("min"),
        reg(18, "Common ticket input 12 of the ticket", r[&Tank::input12]),
        reg(19, "Common ticket input 6 of the ticket", r[&Tank::input6]),
        reg(20, "Common ticket input 3 of the ticket", r[&Tank::input3]),
        reg(21, "Common ticket input 7 of the ticket", r[&Tank::input7]),
        reg(22, "Settle time", r[&Tank::settleMinutes]).unit("min"),
        reg(23, "Level reads", r[&Tank::reads]),
        reg(24, "Good level reads", r[&Tank::goodReads]),
        reg(25, "Level reads with an error code", r[&Tank::errorReads]),
        regs(26, 5, "Not used", r[&Tank::unused428].each()),
        regs(31, 30, "Not used", r[&Tank::moreLongs].each()),
    })));
    // Like `f`, but the unit must be given, so a row without one, such as CTL, says so with an
    // empty text.
    const auto v = [&](u32 index, std::string what, float TankRecord::*field, std::string unit) {
        return reg(index, std::move(what), r[field]).unit(std::move(unit)).accepts(finite);
    };
    // Items 0 to 17 start at offset 448, which puts the total gross volume, item 16, at 512;
    // moreResults follows as items 18 to 47. BS&W is in % here but in 0.01 % at its input, so an
    // input of 25 is 0.25 %.
    arrays.push_back(registerArray<float>(base + Results, name("Ticket"), Saved(t, {
        v(0, "Start temperature", &Tank::startTemperature, "degF"),
        v(1, "End temperature", &Tank::endTemperature, "degF"),
        v(2, "Average temperature", &Tank::averageTemperature, "degF"),
        v(3, "API gravity at 60 degF", &Tank::apiAt60, "degAPI"),
        v(4, "BS&W", &Tank::bsw, "%"),
        v(5, "CTL", &Tank::ctl, ""),
        v(6, "Opening level 1", &Tank::openingLevel1, "level"),
        v(7, "Closing level 1", &Tank::closingLevel1, "level"),
        v(8, "Level 1 drop", &Tank::level1Drop, "level"),
        v(9, "Net standard volume", &Tank::netStandardVolume, "volume"),
        v(10, "Gross volume 1", &Tank::grossVolume1, "volume"),
        v(11, "Gross standard volume", &Tank::grossStandardVolume, "volume"),
        v(12, "Volume 2 transferred", &Tank::volume2Transferred, "volume"),
        v(13, "Opening level 2", &Tank::openingLevel2, "level"),
        v(14, "Closing level 2", &Tank::closingLevel2, "level"),
        v(15, "Level 2 drop", &Tank::level2Drop, "level"),
        v(16, "Total gross volume", &Tank::totalGross, "volume"),
        v(17, "Not used", &Tank::unused516, ""),
        regs(18, 30, "Not used", r[&Tank::moreResults].each()).accepts(finite),
    })));
    // The enumerator is both the item number and the index into the stored inputs, so the order of
    // Input cannot change without giving saved addresses another meaning.
    const auto input = [&](Input which, std::string what) { return reg(which, std::move(what), r[&Tank::inputs][which]); };
    // Each value is itself a register address, the one from which the tank takes that reading.
    // Inputs 0 to 14 are followed by the spare ones, 15 to 20 next to them in the record and 21 to
    // 50 at its end.
    arrays.push_back(registerArray<RegAddr>(base + Inputs, name("Inputs"), Saved(t, {
        input(Level1, "Level 1 input"),
        input(Volume1, "Volume 1 input"),
        input(Level2, "Level 2 input"),
        input(Volume2, "Volume 2 input"),
        input(RoomVolume, "Room volume input"),
        input(Temperature, "Temperature input"),
        input(ContractHour, "Contract hour input"),
        input(Bsw, "BS&W input, in 0.01 %"),
        input(Gravity, "Gravity input, a relative density"),
        input(DailyValue, "Daily value input"),
        input(StatusA, "Status input A"),
        input(StatusB, "Status input B"),
        input(Run, "Run input"),
        input(StatusC, "Status input C"),
        input(ErrorCode, "Error code input"),
        regs(15, 6, "Not used", r[&Tank::unusedInputs].each()),
        regs(21, 30, "Not used", r[&Tank::moreInputs].each()),
    })));
    // Builds one history array of floats. The field is a member of TankHistories and not of
    // TankRecord, so it is outside the saved bytes, and the rows go without Saved. `what` is used
    // for both the array and the row, and so is not moved.
    const auto history = [&](TankKind kind, std::string what, float (TankHistories::*field)[historyLength], std::string unit) {
        return registerArray<float>(base + kind, name(what), {
            regs(0, historyLength, what + ", newest first", r[field].each()).unit(std::move(unit)).accepts(finite),
        });
    };
    // Item 0 is the newest minute and item 19 the oldest. Item 5 of this history of the second
    // tank is in array 13 + 6 = 19.
    arrays.push_back(history(AveragedLevel2, "Averaged level 2", &Tank::averagedLevel2, "level"));
    arrays.push_back(history(AveragedLevel1, "Averaged level 1", &Tank::averagedLevel1, "level"));
    arrays.push_back(history(RawLevel1, "Level 1", &Tank::rawLevel1, "level"));
    arrays.push_back(history(Rates, "Rate", &Tank::rate, "level/min x 1000"));
    arrays.push_back(history(SmoothedRates, "Smoothed rate", &Tank::smoothedRate, "level/min x 1000"));
    // Written out because `history` takes floats only. Entry n here is the time of entry n in the
    // other five.
    arrays.push_back(registerArray<u32>(base + Times, name("Times of the history entries"), {
        regs(0, historyLength, "Time of the history entry, newest first", r[&Tank::times].each()).unit("s since 1970"),
    }));
    std::vector<RegisterRow> profileRows;
    // Each profile takes seven items, the number of floats in DetectionProfile. The transfer rate
    // threshold of profile 2 is item 7 * 2 + 3 = 17, at offset 604 + 17 * 4 = 672. A further
    // parameter would change the step of 7 and so move the items of profiles 1 to 3.
    for (u32 p = 0; p < 4; ++p) {
        const auto parameter = [&](u32 j, std::string_view what, float DetectionProfile::*field, std::string unit) {
            return reg(7 * p + j, fmt::format("Profile {}: {}", p, what), r[&Tank::profiles][p][field]).unit(std::move(unit)).accepts(finite);
        };
        profileRows.push_back(parameter(0, "minimum smoothed rate of a rise", &DetectionProfile::minimumRiseRate, "level/min x 1000"));
        profileRows.push_back(parameter(1, "stability band while rising", &DetectionProfile::risingBand, "level/min x 1000"));
        profileRows.push_back(parameter(2, "stability band when idle", &DetectionProfile::idleBand, "level/min x 1000"));
        // The threshold is given as a positive number and compared with its sign turned: 10 stands
        // for a level that falls by more than 0.01 a minute.
        profileRows.push_back(parameter(3, "transfer rate threshold", &DetectionProfile::transferRate, "level/min x 1000"));
        profileRows.push_back(parameter(4, "rise threshold above the reference", &DetectionProfile::riseThreshold, "level"));
        // A count, but held as a float like its neighbours, so that a profile fits in one float
        // array.
        profileRows.push_back(parameter(5, "samples of the stability and rise tests", &DetectionProfile::samples, ""));
        profileRows.push_back(parameter(6, "smoothing window", &DetectionProfile::smoothingMinutes, "min"));
    }
    arrays.push_back(registerArray<float>(base + Profiles, name("Detection profiles"), Saved(t, std::move(profileRows))));
    return arrays;
}

std::vector<RegisterArray> CoilxferApp::AppArrays()
{
    // The common inputs are kept in the first tank's record, so they are reached through tank 0
    // and a write marks tank 0 to be saved.
    const auto first = place([](App& app) { return app.TankAt(0); });
    // The float, word and long arrays of the record area join without a gap: 36 + 71 * 4 = 320,
    // 320 + 28 * 2 = 376, and 376 + 32 * 4 = 504, the size of RecordArea. A change to that layout
    // must be followed in these offsets and counts. The tank count has no field of its own: it is
    // read from the size of `tanks_`, which at 18 or less fits a byte, and a write goes through
    // SetTankCount.
    return {
        registerArray<u32>(CommonInputs, "Common ticket inputs", Saved(0, {
            regs(0, 17, "Common ticket input; 4 is the ticket type, 4 to 16 last while a transfer is open",
                 first[&Tank::commonInputs].each()),
        })),
        AreaArray<u8>(ReadyFlags, "Record flags", 0, 34),
        AreaArray<float>(RecordFloats, "Record values", 36, 71),
        AreaArray<u16>(RecordWords, "Record codes", 320, 28),
        AreaArray<u32>(RecordLongs, "Record times and inputs", 376, 32),
        registerArray<u8>(TankCount, "Tanks", {
            reg(0, "Number of tanks, 1 to 18")
                .reads([](App& app) { return static_cast<u8>(app.tanks_.size()); })
                .writes([](App& app, u8 count) { app.SetTankCount(count); }),
        }),
    };
}
// clang-format on

} // namespace qd
