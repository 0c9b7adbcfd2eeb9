#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "framework/Registers.h"
#include "measurement/RunFixture.h"
#include "measurement/TubeRegisters.h"
#include "qdCommon/Logs.h"
#include "sumeters/KFactorTable.h"
#include "sumeters/cone/SuConeApp.h"
#include "sumeters/coriolis/SuCoriolisApp.h"
#include "sumeters/linear/SuAga7App.h"
#include "sumeters/liquid/SuLiquidApp.h"
#include "sumeters/nist14/SuNist14App.h"
#include "sumeters/nozzle/SuNozzleApp.h"
#include "sumeters/orifice/SuAga3App.h"
#include "sumeters/wedge/SuWedgeApp.h"
#include "units/UnitsFile.h"
#include "units/UnitsRegisters.h"

#include <cmath>
#include <fmt/format.h>
#include <map>

namespace qd::test {
namespace {

using namespace UnitCode;

/// A setting, in the unit of its row, and what it reads once the row has taken the unit of `changes` below. The
/// figures are worked from the unit factors of the unit table: 6.894757 kPa a psi, 0.24884 kPa an inch of water,
/// 100 kPa a bar, 25.4 mm an inch, 1.8 in/in-F a mm/mm-C, 1488.164 cP a lbm/ft-s, 16.01846 kg/m3 a lbm/ft3,
/// 0.03725895 MJ/m3 a Btu/SCF, 0.02831685 m3 a cubic foot, 0.1589873 m3 a barrel, 0.4535924 kg a pound.
struct Setting {
    u32 array, index;
    u8 row;
    double value;    ///< written first; none for a setting that the run fixes itself
    double followed; ///< as it reads in the new unit
};

constexpr double none = NAN;

/// Each row that holds settings, from one unit of its class to another.
const std::map<u8, std::pair<u8, u8>> changes = {
    {1, {inch, mm}},
    {2, {psi, kPa}},
    {3, {inH2O, kPa}},
    {4, {psi, bar}},
    {5, {degF, degC}},
    {6, {perDegF, perDegC}},
    {7, {centipoise, lbmPerFtS}},
    {8, {kgPerM3, lbmPerFt3}},
    {9, {btuPerScf, mjPerM3}},
    {11, {lbm, kg}},
    {19, {cubicFoot, cubicMetre}},
    {20, {barrel, cubicMetre}},
    {21, {cubicFoot, cubicMetre}},
    {36, {degF, degC}},
    {37, {degF, degC}},
    {58, {cubicFoot, cubicMetre}},
    {62, {cubicFoot, cubicMetre}},
    {70, {kgPerM3, gPerCm3}},
};

// clang-format off
/// What every run keeps in the tube's registers.
const std::vector<Setting> everyRun = {
    {3, 78, 2, 100, 689.4757},     {3, 1, 2, 1000, 6894.757},    {3, 2, 2, 10, 68.94757},
    {3, 16, 4, 14.7, 1.013529279},
    {3, 4, 5, 68, 20},             {3, 5, 5, 150, 65.555556},    {3, 6, 5, -20, -28.888889},
    {3, 14, 6, 9.25e-6, 1.665e-5}, {3, 15, 6, 6.2e-6, 1.116e-5},
    {3, 7, 19, 1e6, 28316.85},     {3, 8, 19, 10, 0.2831685},
    {3, 19, 9, 1000, 37.25895},
    {3, 89, 8, 0.8, 0.049942379},  {3, 90, 8, 40, 2.4971189},
    {3, 69, 62, 10, 0.2831685},    {3, 70, 62, 5, 0.14158425},
};

/// The differential runs' geometry, base conditions, viscosity, differential and error limits. The orifice run keeps
/// its reference temperatures in the unit of the flowing one, row 5, the others in rows 36 and 37.
std::vector<Setting> differential(u32 fixedDp, bool hasBore, u32 referenceTemperatures, u32 errorLimits,
                                  bool referencesInRow5 = false)
{
    const u8 orificeRow = referencesInRow5 ? 5 : 36, pipeRow = referencesInRow5 ? 5 : 37;
    std::vector<Setting> settings = {
        {7, 1, 3, 200, 49.768}, {7, 2, 3, 5, 1.2442}, {7, 3, 3, 0.5, 0.12442}, {7, fixedDp, 3, 50, 12.442},
        {7, 9, 1, 4.026, 102.2604},
        {7, 10, 2, 14.73, 101.55977}, {7, 11, 5, 60, 15.555556}, {7, 14, 7, 0.0103, 6.9212802e-6},
        {referenceTemperatures / 100, referenceTemperatures % 100, orificeRow, 68, 20},
        {referenceTemperatures / 100, referenceTemperatures % 100 + 1, pipeRow, 40, 4.4444444},
    };
    if (hasBore)
        settings.push_back({7, 8, 1, 2, 50.8});
    const u32 array = errorLimits / 1000, first = errorLimits % 1000;
    const Setting limits[] = {{array, first, 2, 1000, 6894.757}, {array, first + 1, 2, 10, 68.94757},
                              {array, first + 2, 5, 150, 65.555556}, {array, first + 3, 5, -20, -28.888889},
                              {array, first + 4, 3, 200, 49.768}, {array, first + 5, 3, 5, 1.2442}};
    settings.insert(settings.end(), std::begin(limits), std::end(limits));
    return settings;
}

/// The pulse runs' volume limits of a flow period, K factor and error limits of pressure and temperature.
const std::vector<Setting> pulses = {
    {7, 1, 21, 1000, 28.31685}, {7, 2, 21, 10, 0.2831685}, {7, 3, 58, 0.01, 2.831685e-4},
    {36, 12, 2, 1000, 6894.757}, {36, 13, 2, 10, 68.94757}, {36, 14, 5, 150, 65.555556}, {36, 15, 5, -20, -28.888889},
};

const std::vector<Setting> linearBase = {{7, 15, 2, 14.73, 101.55977}, {7, 16, 5, 60, 15.555556}};

const std::vector<Setting> liquid = {
    {36, 20, 2, 50, 344.73785},       {36, 22, 6, 5e-4, 9e-4},         {36, 43, 1, 8, 203.2},
    {36, 70, 20, 24000, 3815.6952},   {36, 71, 20, 100, 15.89873},
    {36, 72, 11, 2047, 928.50364},    {36, 73, 11, 10, 4.535924},
    {36, 42, 70, 850, 0.85},
    // Its base conditions are always 60 deg F and one atmosphere.
    {7, 15, 2, none, 101.32535},      {7, 16, 5, none, 15.555556},
};

/// The Coriolis run's pulses stand for kilograms whatever row 58 says, and its flow-period limits are in kg.
const std::vector<Setting> coriolis = {
    {7, 3, 58, 0.01, 0.01}, {7, 1, 21, 1000, 1000},
    {7, 94, 2, 1000, 6894.757}, {7, 95, 2, 10, 68.94757}, {7, 96, 5, 150, 65.555556}, {7, 97, 5, -20, -28.888889},
};
// clang-format on

std::vector<Setting> joined(std::initializer_list<std::vector<Setting>> parts)
{
    std::vector<Setting> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Kind {
    AppType type;
    std::vector<Setting> settings;
};

const Kind kinds[] = {
    {AppType::OrificeRun, joined({everyRun, differential(55, true, 3203, 32012, true)})},
    {AppType::NozzleRun, joined({everyRun, differential(55, true, 3203, 32012)})},
    {AppType::WedgeRun, joined({everyRun, differential(55, false, 3203, 32012)})},
    {AppType::ConeRun, joined({everyRun, differential(78, true, 743, 7117)})},
    {AppType::Nist14GasRun, joined({everyRun, differential(55, true, 3203, 32012)})},
    {AppType::Nist14LiquidRun, joined({everyRun, differential(55, true, 3203, 32012)})},
    {AppType::LinearRun, joined({everyRun, pulses, linearBase})},
    {AppType::LiquidRun, joined({everyRun, pulses, liquid})},
    {AppType::CoriolisRun, joined({everyRun, linearBase, coriolis})},
};

void addEveryRun(AppCatalog& catalog)
{
    for (const auto add : {addOrificeApps, addNozzleApps, addWedgeApps, addConeApps, addNist14Apps, addLinearApps,
                           addLiquidApps, addCoriolisRunApps})
        add(catalog);
}

/// The registers that the tests below read and write, beside the settings of the table above.
constexpr AppRegister periodEnded{0, 58};       ///< u8, not 0 once a calculation period has ended
constexpr AppRegister unitsRowText{14, 0};      ///< text, a units row to write: row, class, code and flags
constexpr AppRegister quietUnitsRowText{24, 0}; ///< the same, without telling the sources
constexpr AppRegister flowInputType{35, 12};    ///< u8, of the liquid run: 0 pulses of volume, 1 of mass, ...
constexpr AppRegister densityEnteredAs{35, 13}; ///< u8, of the liquid run: 0 kg/m3, 1 g/cc, 99 lbm/ft3, ...
constexpr AppRegister convertedDensity{36, 21}; ///< f32, of the liquid run, units row 71
constexpr AppRegister enteredDensity{36, 42};   ///< f32, of the liquid run, as entered, units row 70

struct EveryRun : testing::Test {
    TestDevice device{addEveryRun};

    static double get(RegAddr address) { return readRegisterAs<double>(address).value(); }

    /// A run of that kind, started and measuring.
    u8 add(AppType type)
    {
        const u8 slot = device.addApp(type);
        writeRegDouble(periodEnded.in(slot), 0);
        EXPECT_TRUE(device.stepUntil([&] { return get(periodEnded.in(slot)) != 0; }, 100));
        return slot;
    }
};

TEST_F(EveryRun, KeepsWhatItsSettingsMeanWhenTheirRowsChangeUnit)
{
    for (const Kind& kind : kinds) {
        const u8 slot = add(kind.type);
        SCOPED_TRACE(testing::Message() << "app type " << static_cast<int>(kind.type));
        for (const auto& [row, units] : changes) {
            std::vector<const Setting*> ofRow;
            for (const Setting& setting : kind.settings)
                if (setting.row == row)
                    ofRow.push_back(&setting);
            if (ofRow.empty())
                continue;
            ASSERT_NE(writeRegU8({slot, UnitsArray::codes, row}, units.first), 0u) << "row " << +row;
            for (const Setting* setting : ofRow) {
                if (std::isnan(setting->value))
                    continue;
                ASSERT_NE(writeRegDouble({slot, setting->array, setting->index}, setting->value), 0u)
                    << setting->array << "." << setting->index;
            }
            ASSERT_NE(writeRegU8({slot, UnitsArray::codes, row}, units.second), 0u) << "row " << +row;
            for (const Setting* setting : ofRow)
                EXPECT_THAT(get({slot, setting->array, setting->index}), WithinPpm(setting->followed, 2))
                    << setting->array << "." << setting->index << " in row " << +row;
        }
        device.removeApp(slot);
    }
}

TEST_F(EveryRun, RefusesATextLineThatItsSettingsCannotFollowAndSaysWhy)
{
    const u8 slot = add(AppType::OrificeRun);
    ASSERT_NE(writeRegDouble(TubeRegister::fixedPressure.in(slot), 100), 0u);
    // Static pressure as a temperature; a temperature of a unit that its class lacks.
    for (const char* line : {"2,3,0,0", "5,3,9,0"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(writeRegString(unitsRowText.in(slot), line), 0u);
        const auto said = readSystemLog(0);
        ASSERT_TRUE(said.has_value());
        EXPECT_THAT(said->message(),
                    testing::StartsWith(fmt::format("App {}: units row {} not changed: ", slot, line[0] - '0')));
    }
    EXPECT_EQ(regString({slot, UnitsArray::labels, 2}), "psia");
    EXPECT_EQ(regString({slot, UnitsArray::labels, 5}), "deg F");
    EXPECT_EQ(get(TubeRegister::fixedPressure.in(slot)), 100);

    // A line of the row's own class is taken, and the setting follows it.
    EXPECT_NE(writeRegString(unitsRowText.in(slot), "2,2,0,0"), 0u);
    EXPECT_THAT(get(TubeRegister::fixedPressure.in(slot)), WithinPpm(689.4757, 1));
}

TEST_F(EveryRun, TheLiquidRunShowsTheWayOfEntryOfItsDensityRowAndItsConvertedDensityInItsOwnUnit)
{
    const u8 slot = add(AppType::LiquidRun);
    ASSERT_NE(writeRegDouble(enteredDensity.in(slot), 850), 0u);
    const struct {
        u8 code;
        double enteredAs, entered;
    } rows[] = {{gPerCm3, 1, 0.85}, {lbmPerFt3, 99, 850 / 16.01846}, {kgPerM3, 0, 850}, {lbmPerFt3, 99, 53.063778}};
    for (const auto& [code, enteredAs, entered] : rows) {
        SCOPED_TRACE(testing::Message() << "row 70 in unit " << +code);
        ASSERT_NE(writeRegU8({slot, UnitsArray::codes, 70}, code), 0u);
        EXPECT_EQ(get(densityEnteredAs.in(slot)), enteredAs);
        EXPECT_THAT(get(enteredDensity.in(slot)), WithinPpm(entered, 2));
        EXPECT_THAT(get(convertedDensity.in(slot)), WithinPpm(850, 2)) << "row 71 in kg/m3";
    }

    // The converted density is in the unit of row 71 also after a start.
    ASSERT_NE(writeRegU8({slot, UnitsArray::codes, 71}, lbmPerFt3), 0u);
    EXPECT_THAT(get(convertedDensity.in(slot)), WithinPpm(53.063778, 2));
    device.restart();
    EXPECT_THAT(get(convertedDensity.in(slot)), WithinPpm(53.063778, 2));
    EXPECT_EQ(get(densityEnteredAs.in(slot)), 99);
    EXPECT_THAT(get(enteredDensity.in(slot)), WithinPpm(53.063778, 2));
}

/// What the register pages say of a register's unit.
std::string unitOf(u8 slot, u32 array, u32 index)
{
    const RegisterArray* const found = getApp(slot)->Registers().find(array);
    for (const RegisterRow* row : found ? found->rows() : std::vector<const RegisterRow*>{})
        if (row && index >= row->first() && index < row->first() + row->count())
            return row->unit();
    return "";
}

TEST_F(EveryRun, ThePagesGiveTheUnitOfTheKFactorsThatTheRunUses)
{
    const u8 linear = add(AppType::LinearRun), coriolis = add(AppType::CoriolisRun);
    for (const auto& [array, index] : {std::pair{7u, 3u}, {31, 0}, {31, 2}, {33, 0}, {33, 10}}) {
        SCOPED_TRACE(testing::Message() << array << "." << index);
        EXPECT_EQ(unitOf(linear, array, index), "units row 58");
        EXPECT_THAT(unitOf(coriolis, array, index), testing::StartsWith("kg a pulse"));
    }
    // The orifice run keeps its reference temperatures in the unit of the flowing one.
    const u8 orifice = add(AppType::OrificeRun), nozzle = add(AppType::NozzleRun);
    EXPECT_EQ(unitOf(orifice, 32, 3), "units row 5");
    EXPECT_EQ(unitOf(orifice, 32, 4), "units row 5");
    EXPECT_EQ(unitOf(nozzle, 32, 3), "units row 36");
    EXPECT_EQ(unitOf(nozzle, 32, 4), "units row 37");

    // Its pulses count kilograms whatever row 58 says.
    ASSERT_NE(writeRegU8({coriolis, UnitsArray::codes, 58}, usGallon), 0u);
    EXPECT_EQ(regString({coriolis, UnitsArray::labels, 58}), "kg/pls");
}

/// A row of the run's table, as its block of rows (array 26) shows it.
UnitsRow unitsRowOf(u8 slot, u8 row)
{
    std::vector<u8> block(getRegisterSize(slot, UnitsArray::table));
    block.resize(readRegister({slot, UnitsArray::table, 0}, block));
    return load<UnitsRow>(block, unitsBlockSize(row));
}

/// Whether one of the newest events of the run tells of a change of the row.
bool loggedUnitsChange(u8 slot, u8 row)
{
    for (u32 age = 0; age < 8; ++age) {
        std::vector<u8> bytes(sizeof(TubeEventRecord));
        if (readRegister({slot, TubeArray::EventsByAge, age}, bytes) != sizeof(TubeEventRecord))
            return false;
        const auto event = load<TubeEventRecord>(bytes);
        if (event.code == TubeEvent::UnitsRow && event.newValue.as<u8>() == row)
            return true;
    }
    return false;
}

/// A run tells that its table changed without reading it again, so each way into the table must say so: a way that
/// did not would leave its change, or the event that tells of it, off the flash, and a cut would take it back.
TEST_F(EveryRun, EachWayIntoTheUnitsTableIsOnTheFlashWhenItIsAnswered)
{
    using Write = std::function<bool(u8 slot)>;
    const auto line = [](u32 array, u8 row, u8 code) {
        return [=](u8 slot) {
            const UnitsRow now = unitsRowOf(slot, row);
            const std::string text = fmt::format("{},{},{},{:x}", row, now.unitClass, code, u16{now.flags});
            return writeRegString({slot, array, 0}, text) != 0;
        };
    };
    const auto block = [](u8 row, u8 code) {
        return [=](u8 slot) {
            std::vector<u8> bytes(getRegisterSize(slot, UnitsArray::table));
            bytes.resize(readRegister({slot, UnitsArray::table, 0}, bytes));
            bytes.at(unitsBlockSize(row) + offsetof(UnitsRow, unitCode)) = code;
            return writeRegister({slot, UnitsArray::table, 0}, bytes) != 0;
        };
    };
    const auto u8At = [](AppRegister reg, u8 value) {
        return [=](u8 slot) { return writeRegU8(reg.in(slot), value) != 0; };
    };
    const auto code = [](u8 expected) { return [=](const UnitsRow& row) { return row.unitCode == expected; }; };
    const auto pulsesFirst = [](const UnitsRow& row) { return (row.flags & UnitFlag::pulsesFirst) != 0; };
    const auto mass = [](const UnitsRow& row) { return classOf(row) == UnitClass::Mass && row.unitCode == kg; };
    constexpr u8 pulsesOfMass = 1, enteredInGramsPerCc = 1;
    constexpr u8 inputDensityRow = 70, pulseVolumeRow = 51;
    const struct {
        const char* way;
        AppType type;
        Write write;
        u8 row;
        std::function<bool(const UnitsRow&)> took;
        bool logged = true; ///< the ways that change what a setting in the row's unit means log it
    } ways[] = {
        {"unit code", AppType::OrificeRun, u8At({UnitsArray::codes, SuRow::staticPressure}, kPa), SuRow::staticPressure,
         code(kPa)},
        {"flag", AppType::OrificeRun, u8At({UnitsArray::pulsesFirst, SuRow::rate}, UnitFlag::pulsesFirst), SuRow::rate,
         pulsesFirst},
        {"text line", AppType::OrificeRun, line(unitsRowText.array, SuRow::temperature, degC), SuRow::temperature,
         code(degC)},
        {"quiet text line", AppType::NozzleRun, line(quietUnitsRowText.array, SuRow::temperature, degC),
         SuRow::temperature, code(degC)},
        {"block of rows", AppType::ConeRun, block(SuRow::barometricPressure, bar), SuRow::barometricPressure,
         code(bar)},
        {"density entered as", AppType::LiquidRun, u8At(densityEnteredAs, enteredInGramsPerCc), inputDensityRow,
         code(gPerCm3)},
        {"K factors pulses first", AppType::LinearRun, u8At({KFactorRegister::controls, 0}, 1), SuRow::kFactor,
         pulsesFirst, false},
        {"flow input type", AppType::LiquidRun, u8At(flowInputType, pulsesOfMass), pulseVolumeRow, mass, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        const u8 slot = add(way.type);
        ASSERT_FALSE(way.took(unitsRowOf(slot, way.row)));
        ASSERT_TRUE(way.write(slot));
        EXPECT_TRUE(way.took(unitsRowOf(slot, way.row)));
        device.cutPower();
        device.boot();
        EXPECT_TRUE(way.took(unitsRowOf(slot, way.row))) << "lost at the cut";
        if (way.logged) {
            EXPECT_TRUE(loggedUnitsChange(slot, way.row)) << "no event tells of the change";
        }
        device.removeApp(slot);
    }
}

/// A change of a row and of the settings in its unit is one change on the flash: a cut at any write of it leaves the
/// row and its settings both as they were or both converted, and the event log tells of the change that stayed.
struct UnitsChangeCut : RunFixture {
    UnitsChangeCut() : RunFixture(addOrificeApps, AppType::OrificeRun) {}

    /// The newest event of a change of the row, if one of the newest few is.
    std::optional<TubeEventRecord> newestUnitsEvent(u8 row) const
    {
        for (u32 age = 0; age < 8; ++age)
            if (event(age).code == TubeEvent::UnitsRow && event(age).newValue.as<u8>() == row)
                return event(age);
        return std::nullopt;
    }

    struct Followed {
        u32 array, index;
        double before, after;
    };
};

TEST_F(UnitsChangeCut, LeavesTheRowAndItsSettingsAsTheyWereOrAllConverted)
{
    const struct {
        u8 row, from, to;
        std::vector<Followed> settings;
    } changes[] = {
        {2, psi, kPa, {{7, 10, 14.73, 101.55977}, {3, 78, 100, 689.4757}, {3, 1, 1000, 6894.757}}},
        {5, degF, degC, {{7, 11, 60, 15.555556}, {3, 4, 68, 20}, {3, 5, 150, 65.555556}, {32, 3, 68, 20}}},
    };
    for (const auto& change : changes) {
        for (const Followed& setting : change.settings)
            set(setting.array, setting.index, setting.before);
        bool wholeChangeFitted = false;
        for (u64 writes = 0; !wholeChangeFitted; ++writes) {
            SCOPED_TRACE(testing::Message() << "row " << +change.row << ", cut after " << writes << " writes");
            fileSystem().faults().cutPowerAfter(writes);
            writeRegU8(at(UnitsArray::codes, change.row), change.to);
            wholeChangeFitted = !fileSystem().faults().powerIsCut();
            device.cutPower();
            device.boot();

            const u8 code = regU8(at(UnitsArray::codes, change.row));
            ASSERT_TRUE(code == change.from || code == change.to) << +code;
            const bool changed = code == change.to;
            for (const Followed& setting : change.settings)
                EXPECT_THAT(get(setting.array, setting.index), WithinPpm(changed ? setting.after : setting.before, 2))
                    << setting.array << "." << setting.index;
            const auto logged = newestUnitsEvent(change.row);
            ASSERT_TRUE(logged.has_value() || !changed) << "no event tells of the change";
            if (logged) {
                EXPECT_EQ(logged->newValue.as<u32>(), u32{change.row} | u32{code} << 8);
            }
            if (changed && !wholeChangeFitted) {
                writeRegU8(at(UnitsArray::codes, change.row), change.from);
                for (const Followed& setting : change.settings)
                    ASSERT_THAT(get(setting.array, setting.index), WithinPpm(setting.before, 2));
            }
        }
        EXPECT_EQ(regU8(at(UnitsArray::codes, change.row)), change.to) << "a change that no cut met did not stay";
    }
}

// A request that changes several rows, as a page's list of writes does: a cut at any write leaves them all as they
// were or all changed, with their settings, and an event for each row that changed.
TEST_F(UnitsChangeCut, RowsThatOneRequestChangesLandTogether)
{
    struct Row {
        u8 row, from, to;
        Followed setting;
    };
    const Row rows[] = {{2, psi, kPa, {7, 10, 14.73, 101.55977}}, {5, degF, degC, {7, 11, 60, 15.555556}}};
    const auto writeRows = [&](bool forth) {
        SaveBeforeAnswer request;
        for (const Row& row : rows)
            writeRegU8(at(UnitsArray::codes, row.row), forth ? row.to : row.from);
        return request.save();
    };
    for (const Row& row : rows)
        set(row.setting.array, row.setting.index, row.setting.before);
    bool wholeChangeFitted = false;
    for (u64 writes = 0; !wholeChangeFitted; ++writes) {
        SCOPED_TRACE(testing::Message() << "cut after " << writes << " writes");
        fileSystem().faults().cutPowerAfter(writes);
        std::ignore = writeRows(true);
        wholeChangeFitted = !fileSystem().faults().powerIsCut();
        device.cutPower();
        device.boot();

        const bool changed = regU8(at(UnitsArray::codes, rows[0].row)) == rows[0].to;
        for (const Row& row : rows) {
            EXPECT_EQ(regU8(at(UnitsArray::codes, row.row)), changed ? row.to : row.from) << "row " << +row.row;
            EXPECT_THAT(get(row.setting.array, row.setting.index),
                        WithinPpm(changed ? row.setting.after : row.setting.before, 2));
            const auto logged = newestUnitsEvent(row.row);
            EXPECT_EQ(logged && logged->newValue.as<u32>() == (u32{row.row} | u32{row.to} << 8), changed)
                << "the event of row " << +row.row;
        }
        if (changed && !wholeChangeFitted) {
            ASSERT_TRUE(writeRows(false));
        }
    }
}

} // namespace
} // namespace qd::test
