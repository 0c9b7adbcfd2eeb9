/*
 * Maps the tank records onto numbered registers and passes logged changes on to the event log
 * under fixed codes. Registers() joins the rows of Settings, Readings and Texts to the map of the
 * base app; a row finds the tank and its field by dividing the register's index, and works on the
 * app that it is handed. Writes of a tank's settings change the record in memory and then its
 * bytes in the tank's file. GetRegisterCount answers from a table of its own, so a change to an
 * array's registers has to be made in both places.
 */
#include "devices/tank/TankApp.h"
#include "devices/tank/TankRegisters.h"
#include "framework/RegisterTable.h"
#include "framework/Services.h"

#include <fmt/core.h>

namespace qd {

using namespace tank;
using App = CtankApp;

namespace {

/// The count of a tank's strapping points, and the code that its writes are logged by.
constexpr u32 strapCountArray = TankArray::strapPointCount;
constexpr u32 strapCountEvent = 5;

/// The registers that a write logs, and the codes that the event log knows them by. A row matches the index `first`
/// and, for a step other than 0, each `step` further on up to the number of tanks.
struct Described {
    // Replaces the code that a change arrives with.
    u32 code;
    std::string name;
    RegType type;
    // The most bytes of the old and the new value that go into the event.
    u32 size;
    u32 array;
    u32 first;
    u32 step;
};

std::vector<Described> describedRegisters()
{
    // Each register matches one row at most, so a write gives no more than one event. Where an
    // array holds several items a tank, `first` picks the item and `step` is the number of
    // registers per tank: bias index 3 is 1 + 2, level 2 of the second tank.
    std::vector<Described> rows = {
        {0, "Tank Units", RegTypeUCHAR, 1, 0, 0, 0},
        {1, "Spare", RegTypeUCHAR, 1, 255, 255, 0},
        {2, "Tank Bias Level 1", RegTypeFLOAT, 4, 101, 0, 2},
        {3, "Tank Bias Level 2", RegTypeFLOAT, 4, 101, 1, 2},
        {4, "Tank Number of Tanks", RegTypeUINT, 2, TankRegister::tankCount.array, TankRegister::tankCount.index, 0},
        {strapCountEvent, "Tank Number of Cal Points", RegTypeUINT, 1, strapCountArray, 0, 1},
    };
    // Heights take codes 6 to 15 and factors 16 to 25, which fits ten points exactly; an eleventh
    // height would share code 16 with the first factor. The step of 10 is the same number of
    // points and has to change with it.
    for (u32 point = 0; point < mostStrapPoints; ++point)
        rows.push_back({6 + point, fmt::format("Tank Cal Height {}", point + 1), RegTypeFLOAT, 4, 109, point, 10});
    for (u32 point = 0; point < mostStrapPoints; ++point)
        rows.push_back({16 + point, fmt::format("Tank Cal Factor {}", point + 1), RegTypeFLOAT, 4, 110, point, 10});
    rows.push_back({26, "Tank Duty Cycle", RegTypeULONG, 4, 111, 0, 1});
    // With a step of 2 from 0 only the hours match. The contract hour's state, at the odd indexes,
    // has no row and so gives no event.
    rows.push_back({27, "Tank Contract Hour", RegTypeUCHAR, 1, 115, 0, 2});
    rows.push_back({28, "Tank Name", RegTypeSTRING, regValueSize, TankRegister::tankName.array, 0, 1});
    return rows;
}

bool matches(const Described& row, u32 array, u32 index, u32 tanks)
{
    if (row.array != array)
        return false;
    if (row.step == 0)
        return index == row.first;
    // The test against `first` comes before the subtractions, which are unsigned and would wrap
    // round below it. For the third height, first 2 and step 10, index 12 is the second tank;
    // index 322 would be tank 32 counted from 0 and fails when there are 32 tanks.
    return index >= row.first && (index - row.first) % row.step == 0 && (index - row.first) / row.step < tanks;
}

/// Registers per tank, by array from 100 on; a fixed count is marked.
struct ArrayCount {
    // Registers of one tank, or of the whole array when the count is fixed.
    u32 count;
    bool fixed = false;
};
constexpr u32 firstTankArray = 100;
// The position is the array's number less 100, so an array without registers, such as 118, still
// needs its entry of 0 to keep the later ones in place.
constexpr ArrayCount arrayCounts[] = {{3},  {2},  {4}, {6}, {1}, {3}, {1}, {2, true}, {1},
                                      {10}, {10}, {1}, {2}, {1}, {6}, {2}, {1, true}, {1},
                                      {0},  {0},  {1}, {1}, {1}, {1}, {1}, {1},       {1}};

} // namespace

struct CtankApp::Tables {
    /// Fields of each tank: register n x t + item is the field at `offsets[item]` of tank t.
    struct Fields {
        // Divides a register's index into tank and item: with 3 a tank, index 7 is item 1 of tank
        // 2, both counted from 0.
        u32 perTank;
        // Byte offsets from the start of the record, in the order of the registers, which need not
        // be the order of the members.
        std::vector<u32> offsets;
        // The number of bytes that are saved to the file for an item.
        u32 size;
    };

    template <class T>
    static Place<T> at(const Fields& fields)
    {
        // The address is worked out anew on each access, so it follows the tanks as their number
        // changes. An index past the last tank gives null. The fields are captured by value
        // because the map keeps the function long after the argument has gone.
        return {{[fields](RegisterOwner& owner, u32 element) -> u8* {
            App& app = static_cast<App&>(owner);
            const u32 t = element / fields.perTank;
            return t < app.TankCount()
                       ? reinterpret_cast<u8*>(&app.tanks_[t]) + fields.offsets[element % fields.perTank]
                       : nullptr;
        }}};
    }
    /// Writes the field into its tank's file.
    static auto saved(const Fields& fields)
    {
        // Only the bytes of the one item are written, at the same offset that the item has in the
        // record. The tank is not checked here, so callers pass only elements of tanks that exist.
        return [fields](App& app, u32 element) {
            app.SaveTankBytes(element / fields.perTank, fields.offsets[element % fields.perTank], fields.size);
        };
    }
    /// A setting of each tank that is saved when it changes.
    template <class T>
    static RegisterRow setting(std::string name, const Fields& fields)
    {
        return anyReg(fmt::format("{}, {} a tank", name, fields.perTank), at<T>(fields)).onChange(saved(fields));
    }
    template <class T>
    static RegisterRow setting(std::string name, u32 offset)
    {
        // One register a tank, so the index is the tank itself.
        return setting<T>(std::move(name), Fields{1, {offset}, sizeof(T)});
    }
    // Items that lie `size` bytes apart. The same number is the length that is saved: for the
    // strap heights it is a whole point of 8 bytes, so the third height lies 16 bytes after the
    // first and is saved together with its factor.
    static Fields run(u32 perTank, u32 first, u32 size)
    {
        Fields fields{perTank, {}, size};
        for (u32 item = 0; item < perTank; ++item)
            fields.offsets.push_back(first + item * size);
        return fields;
    }
    /// A text of each tank, read only.
    template <class F>
    static RegisterRow text(std::string name, F get)
    {
        return anyReg(std::move(name)).reads(get).readOnly();
    }
    // Gives the readers a record that they cannot change; they test it for null, which stands for
    // an index without a tank.
    static const Record* tankOf(App& app, u32 t) { return app.Tank(t); }

    static std::vector<RegisterArray> Settings();
    static std::vector<RegisterArray> Readings();
    static std::vector<RegisterArray> Texts();
    static bool WriteTankCount(App& app, u16 count);
    static void CutBackAfterHeight(App& app, u32 element);
    static void TankCountChanged(App& app);
};

// clang-format off
std::vector<RegisterArray> CtankApp::Tables::Settings()
{
    // Among these settings the duty cycle alone has the tank's request file written on a change.
    const auto requestChanged = [](App& app, u32 t) { app.WriteRequestFile(t); };
    const auto block = place(&App::block_);
    return {
        registerArray<u8>(TankArray::gauge, "Gauge", {
            setting<u8>("Units code, number of levels (2: a lower level too) and gauge address",
                        Fields{3, {offsetof(Record, unitsCode), offsetof(Record, levelCount), offsetof(Record, gaugeAddress)}, 1}),
        }),
        registerArray<float>(TankArray::bias, "Bias", {
            setting<float>("Bias of level 1 and of level 2, logged as 2 and 3", run(2, offsetof(Record, bias), 4)).logs(2),
        }),
        registerArray<u16>(TankRegister::tankCount.array, "App", {
            reg(TankRegister::tankCount.index, "Tank Number of Tanks, logged as 4", block[&AppBlock::tankCount]).unit("0 to 32")
                .writes(&Tables::WriteTankCount).afterUnlock(&Tables::TankCountChanged),
            reg(TankRegister::holdReadings.index, "Hold the readings of a gauge that fails (not 0)", block[&AppBlock::holdReadings]).onChange(&App::WriteCfg),
        }),
        registerArray<u8>(strapCountArray, "Cal points", {
            setting<u8>("Tank Number of Cal Points", offsetof(Record, strapPointCount)).clampedTo(0, mostStrapPoints)
                .thenBeforeLog([](App& app, u32 t) { app.CutBackStrapPoints(t); }).logs(strapCountEvent),
        }),
        registerArray<float>(TankArray::strapHeights, "Cal heights", {
            setting<float>("Tank Cal Height, logged as 6 to 15 by point", run(mostStrapPoints, offsetof(Record, strapPoints), sizeof(StrapPoint))).logs(6)
                .then(&Tables::CutBackAfterHeight),
        }),
        registerArray<float>(TankArray::strapFactors, "Cal factors", {
            setting<float>("Tank Cal Factor, logged as 16 to 25 by point",
                           run(mostStrapPoints, offsetof(Record, strapPoints) + sizeof(float), sizeof(StrapPoint))).logs(16),
        }),
        registerArray<u32>(TankArray::dutyCycle, "Duty cycle", {
            setting<u32>("Tank Duty Cycle", offsetof(Record, dutyCycle)).unit("s, 0 every second").logs(26).onChange(requestChanged),
        }),
        registerArray<u8>(TankArray::textResolution, "Text resolution", {
            setting<u8>("Level text in 0 quarters, 1 eighths, 2 tenths, 3 sixteenths of an inch, 4 feet",
                        offsetof(Record, textResolution)),
        }),
        registerArray<u8>(TankArray::contractHour, "Contract hour", {
            anyReg("Tank Contract Hour and its state (0 outside, 1 taken, 2 after), 2 a tank",
                   at<u8>(Fields{2, {offsetof(Record, contractHour), offsetof(Record, contractHourState)}, 1}))
                .logs(27).onChange(saved(Fields{2, {offsetof(Record, contractHour), offsetof(Record, contractHourState)}, 1})),
        }),
        registerArray<RegText>(TankRegister::tankName.array, "Name", {
            anyReg("Tank Name").logs(28)
                .reads([](App& app, u32 t) { return t < app.TankCount() ? std::optional(app.TankName(t)) : std::nullopt; })
                .writes([](App& app, u32 t, std::string name) {
                    // The name has its own reader and writer in place of a location, so the check
                    // of the tank that at() makes is repeated in both.
                    if (t >= app.TankCount())
                        return false;
                    app.tanks_[t].name = name;
                    // The whole name field is saved, whatever the length of the text.
                    app.SaveTankBytes(t, offsetof(Record, name), sizeof(Record::name));
                    return true;
                }),
        }),
        registerArray<u8>(118, "No registers", {}),
        registerArray<u8>(119, "No registers", {}),
        registerArray<float>(TankArray::capacity, "Capacity", {setting<float>("Capacity, a height", offsetof(Record, capacity))}),
        registerArray<u8>(TankArray::temperatureUnits, "Temperature units", {setting<u8>("Temperature units code", offsetof(Record, temperatureUnitsCode))}),
        registerArray<float>(TankArray::maximumLevel, "Maximum level", {setting<float>("Maximum level", offsetof(Record, maxLevel))}),
    };
}

std::vector<RegisterArray> CtankApp::Tables::Readings()
{
    // There are 4 registers a tank but offsets for the first 2 only. Whoever uses these fields
    // must first check that e % 4 is below 2, or the lookup runs past the end of the offsets.
    const Fields errors{4, {offsetof(Record, errorCode), offsetof(Record, errorCode) + 4}, 4};
    // Levels and volumes are pairs of floats, so the second of each lies 4 bytes on. The order
    // here is what makes register 6 x t + 3 the first volume.
    const Fields readings{6, {offsetof(Record, level), offsetof(Record, level) + 4, offsetof(Record, temperature),
                              offsetof(Record, volume), offsetof(Record, volume) + 4, offsetof(Record, roomVolume)}, 4};
    const Fields day{6, {offsetof(Record, dayVolume), offsetof(Record, dayVolume) + 4, offsetof(Record, dayChange),
                         offsetof(Record, dayChange) + 4, offsetof(Record, previousDayVolume),
                         offsetof(Record, previousDayVolume) + 4}, 4};
    return {
        registerArray<u16>(TankRegister::errorCode.array, "Error codes", {
            anyReg("Error code 1 and 2 (low 16 bits; 65535: no reading), and two that hold nothing, 4 a tank")
                .reads([](App& app, u32 e) -> std::optional<u16> {
                    const Record* const tank = tankOf(app, e / 4);
                    // Registers 2 and 3 of a tank read as having no value, like those past the
                    // last tank.
                    return tank && e % 4 < 2 ? std::optional(static_cast<u16>(tank->errorCode[e % 4])) : std::nullopt;
                })
                .writes([errors](App& app, u32 e, u16 code) {
                    Record* const tank = app.Tank(e / 4);
                    if (tank && e % 4 < 2) {
                        // The register is 16 bits wide and the stored code 32, so the upper half
                        // is kept: 0x00010005 with 7 written becomes 0x00010007. All 4 bytes are
                        // then saved.
                        tank->errorCode[e % 4] = (tank->errorCode[e % 4] & 0xFFFF0000u) | code;
                        saved(errors)(app, e);
                    }
                    // A write to one of the two empty registers is accepted and changes nothing;
                    // only a tank that does not exist makes the write fail.
                    return tank != nullptr;
                }),
        }),
        registerArray<float>(TankRegister::level.array, "Readings", {
            anyReg("Level 1, level 2, temperature, volume 1, volume 2 and room volume, 6 a tank", at<float>(readings))
                .writes([readings](App& app, u32 e, float value) {
                    const u32 t = e / 6;
                    if (t >= app.TankCount())
                        return false;
                    // Levels go through StoreLevel and leave the rest of this function out. The
                    // other four readings are stored as they come and saved at once, even when the
                    // value is the same.
                    if (e % 6 < 2)
                        return app.StoreLevel(t, e % 6, value), true;
                    // The location cannot be null here, since the tank was checked above. The
                    // bytes are copied by store, without a float pointer into the record.
                    store(Bytes(at<float>(readings).location.find(app, e), sizeof value), value);
                    saved(readings)(app, e);
                    return true;
                }),
        }),
        registerArray<u32>(TankRegister::readAt.array, "Time", {
            anyReg("Time of the last reading", at<u32>(Fields{1, {offsetof(Record, readAt)}, 4})).unit("s since 1970")
                .then(saved(Fields{1, {offsetof(Record, readAt)}, 4})),
        }),
        registerArray<u8>(TankArray::poll, "Poll", {
            anyReg("Poll byte, poll status (0 success: the reading is complete) and poll byte, 3 a tank",
                   at<u8>(run(3, offsetof(Record, pollBytes), 1)))
                .writes([](App& app, u32 e, u8 value) {
                    if (e / 3 >= app.TankCount())
                        return false;
                    // The middle register of the three is the poll status, and writing it runs
                    // CompletePoll instead of just setting the byte. The two poll bytes beside it
                    // are set in memory and not saved here.
                    if (e % 3 == 1)
                        app.CompletePoll(e / 3, value);
                    else
                        app.tanks_[e / 3].pollBytes[e % 3] = value;
                    return true;
                }),
        }),
        registerArray<float>(TankArray::contractDay, "Contract day", {
            anyReg("Day volume 1 and 2, their changes, and the day before's, 6 a tank", at<float>(day)).then(saved(day)),
        }),
        registerArray<float>(TankArray::ullage, "Ullage", {
            anyReg("Ullage: capacity less level 1, as a height").readOnly().reads([](App& app, u32 t) {
                const Record* const tank = tankOf(app, t);
                return tank ? std::optional(app.Ullage(*tank)) : std::nullopt;
            }),
        }),
        registerArray<u8>(TankRegister::pollFailure.array, "Poll failure", {
            anyReg("The gauge did not answer: write any value").writeOnly().writes([](App& app, u32 t, u8) {
                if (t >= app.TankCount())
                    return false;
                // The value written plays no part; the write itself reports the failure.
                app.InvalidateReadings(t);
                return true;
            }),
        }),
    };
}

std::vector<RegisterArray> CtankApp::Tables::Texts()
{
    // Two texts a tank: index 5 is the second level of tank 2, counted from 0.
    const auto level = [](App& app, u32 e) {
        const Record* const tank = tankOf(app, e / 2);
        return tank ? std::optional(app.LevelText(*tank, tank->level[e % 2])) : std::nullopt;
    };
    const auto capacity = [](App& app, u32 t) {
        const Record* const tank = tankOf(app, t);
        return tank ? std::optional(app.LevelText(*tank, tank->capacity)) : std::nullopt;
    };
    // The ullage is computed on each read, by the same function that serves the ullage register,
    // so number and text agree.
    const auto ullage = [](App& app, u32 t) {
        const Record* const tank = tankOf(app, t);
        return tank ? std::optional(app.LevelText(*tank, app.Ullage(*tank))) : std::nullopt;
    };
    const auto time = [](App& app, u32 t) {
        const Record* const tank = tankOf(app, t);
        return tank ? std::optional(app.TimeText(*tank)) : std::nullopt;
    };
    return {
        registerArray<RegText>(TankArray::readAtText, "Time text", {text("Time of the last reading: \"12/29/26 06:10:00\"", time)}),
        registerArray<RegText>(TankArray::levelTexts, "Level texts", {text("Level 1 and level 2: \"5ft. 11 12/16in.\", 2 a tank", level)}),
        registerArray<RegText>(TankArray::capacityText, "Capacity text", {text("Capacity as a level", capacity)}),
        registerArray<RegText>(TankArray::ullageText, "Ullage text", {text("Ullage as a level", ullage)}),
    };
}
// clang-format on

// The event carries the count as written; the tanks are then set up anew, up to 32 of them.
bool CtankApp::Tables::WriteTankCount(App& app, u16 count)
{
    // The count is limited before it is compared, so writing 40 while there are 32 tanks changes
    // nothing and logs nothing. Such a write still succeeds.
    if (std::min<u32>(count, mostTanks) == app.block_.tankCount)
        return true;
    // The event goes out before the tanks are set up anew. Its row has a step of 0, so it matches
    // whatever the number of tanks is at that moment. With 10 tanks, writing 40 logs 10 and 40.
    const u16 old = app.block_.tankCount;
    app.OnLoggedChange({TankRegister::tankCount.array, TankRegister::tankCount.index, 4, "", RegTypeUINT, bytesOf(old),
                        bytesOf(count)});
    app.SetTankCount(count);
    return true;
}

// A height of 0 ends the table there: the count of points follows, and is logged as a write of it would be.
void CtankApp::Tables::CutBackAfterHeight(App& app, u32 element)
{
    // Element 23 is the fourth height of tank 2, counted from 0, with ten points a tank.
    const u32 t = element / mostStrapPoints;
    // Has to be read before the cut, which overwrites it. With three points, a second height of 0
    // leaves one, and the event then shows 3 and 1.
    const u8 before = app.tanks_[t].strapPointCount;
    if (!app.CutBackStrapPoints(t))
        return;
    const u8 after = app.tanks_[t].strapPointCount;
    // The write came in through the heights, so the row of the count does not see it; the event
    // and the save that belong to that row are made here by hand. Index t matches the count's row,
    // which has a step of 1.
    app.OnLoggedChange({strapCountArray, t, strapCountEvent, "", RegTypeUCHAR, bytesOf(before), bytesOf(after)});
    app.SaveTankBytes(t, offsetof(Record, strapPointCount), sizeof after);
}

// The pages show the tanks, so their layout is built anew, and the facility notes the count.
void CtankApp::Tables::TankCountChanged(App&)
{
    requestWebXmlRefresh();
    announceAppSizeChange();
}

const RegisterMap& CtankApp::Registers() const
{
    // Built on the first call and then shared by all apps of this class, even though it captures
    // the app that happened to ask first. Rows must therefore use the app that they are given and
    // never hold on to this one.
    static const RegisterMap map = [this] {
        std::vector<RegisterArray> arrays = Tables::Settings();
        // The elements of a braced list are const, so each is copied into `more` before its arrays
        // can be moved out.
        for (std::vector<RegisterArray> more : {Tables::Readings(), Tables::Texts()})
            std::ranges::move(more, std::back_inserter(arrays));
        return RegisterMap(CcommApp::Registers(), std::move(arrays));
    }();
    return map;
}

u32 CtankApp::GetRegisterCount(u32 array)
{
    // Arrays below 100 and from 127 on belong to the base app, which is asked without taking the
    // lock here.
    if (array < firstTankArray || array >= firstTankArray + std::size(arrayCounts))
        return CcommApp::GetRegisterCount(array);
    const ArrayCount& row = arrayCounts[array - firstTankArray];
    // The number of tanks can change under a write, so it is read under the lock. With 4 tanks,
    // array 109 has 40 registers, while array 107 has 2 for any number.
    const AppLock lock(*this);
    return row.fixed ? row.count : row.count * TankCount();
}

// Writes of the described registers are logged under the codes of the rows that they match, if any.
void CtankApp::OnLoggedChange(const RegisterChange& change)
{
    static const std::vector<Described> rows = describedRegisters();
    // A change that matches no row is dropped here and does not reach the base app's log.
    for (const Described& row : rows)
        if (matches(row, change.array, change.index, TankCount()))
            CcommApp::OnLoggedChange({change.array, change.index, row.code, row.name, row.type,
                                      change.oldValue.first(std::min<size_t>(row.size, change.oldValue.size())),
                                      change.newValue.first(std::min<size_t>(row.size, change.newValue.size()))});
}

} // namespace qd
