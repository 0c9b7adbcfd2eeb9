/*
 * Tests the selectable units that an app keeps as a table of 128 rows, each with a class, a unit
 * code and flags. Meter is a small app built on CqdApp that records the hooks called on it, so the
 * tests can tell which register writes count as changes. Rows are changed through single registers
 * or through one block, are kept in Default.usf, and fall back to the built-in table when that
 * file is damaged. The last tests check the conversions that use these rows, and the built-in
 * table itself.
 */
#include "units/SuBaseApp.h"

#include "framework/AppTable.h"
#include "framework/RegisterTable.h"
#include "qdCommon/Files.h"
#include "support/TestDevice.h"
#include "units/UnitsFile.h"

#include <gmock/gmock.h>

namespace qd {
namespace {

using testing::ElementsAre;

/// Tells which hooks were called.
class Meter : public CqdApp {
public:
    // The folder has to exist before the units file is loaded, because that file lives in it and
    // is written there with the defaults.
    explicit Meter(const AppSetup& setup) : CqdApp(setup)
    {
        SetIdentity(AppType::OrificeRun, 1);
        CreateAppDir("Meter");
        LoadUnitsFile();
    }

    const RegisterMap& Registers() const override
    {
        // Built on the first call and then shared by all meters, since the map is the same for
        // each. The block array is given 64 rows, not the whole table.
        static const RegisterMap map(RegisterMap(UnitsArrays()), {UnitsBlockArray(64)});
        return map;
    }

    std::vector<std::string> calls;

private:
    void ResetData() override { calls.push_back("reset"); }
    void OnUnitCodeChanged(u32 row, u8) override { calls.push_back("code " + std::to_string(row)); }
    void OnUnitRowsChanged(std::span<const bool> changed) override
    {
        for (size_t row = 0; row < changed.size(); ++row) {
            if (changed[row])
                calls.push_back("row " + std::to_string(row));
        }
    }
};

struct SelectableUnits : testing::Test {
    // Looked up afresh on each call, because a reboot builds a new app object and a kept reference
    // would dangle.
    Meter& meter() const { return *getAppAs<Meter>(slot); }

    // The order of these members matters: the slot needs the device, and the path needs the app in
    // that slot.
    test::TestDevice device{addUnitsApps, [](AppCatalog& catalog) { catalog.add<Meter>(AppType::OrificeRun); }};
    const u8 slot = device.addApp(AppType::OrificeRun);
    const std::string file = meter().MakeAppPath("Default.usf");
};

TEST_F(SelectableUnits, FieldWritesChangeOnlyTheirBitsAndOutliveAPowerCut)
{
    EXPECT_EQ(regString({slot, 11, 20}), "MCF/dy");
    // Row 20 already has this code by default, so the two writes to the row report just one new
    // code. Row 128 is one past the end and reports none.
    writeRegU8({slot, 16, 20}, UnitCode::cubicFoot);
    writeRegU8({slot, 16, 20}, UnitCode::cubicMetre);
    writeRegU8({slot, 16, 128}, 1);
    EXPECT_THAT(meter().calls, ElementsAre("reset", "code 20", "reset"));

    // Only the bits that fit the field are kept: 40 - 32 = 8, the prefix "m". In 33 it is the 1
    // that selects "/mn".
    writeRegU16({slot, 18, 20}, 40);
    writeRegU16({slot, 22, 20}, 33);
    // No orderly shutdown here, so the writes must already be in the file when they return.
    device.cutPower();
    device.boot();
    EXPECT_EQ(regString({slot, 11, 20}), "mSm3/mn");
    // 8192 is 0x2000, a bit of the row's default flags 0x2423 that the two field writes had to
    // leave alone.
    EXPECT_EQ(regU16({slot, 17, 20}), 8192);
    writeRegU16({slot, 17, 20}, 1);
    EXPECT_EQ(regString({slot, 11, 20}), "Sm3/mn");

    EXPECT_EQ(regString({slot, 12, 3}), "4.11.3");
    // Rows 2 and 3 are psia and inh2o; the second argument asks for the gage form of the label.
    EXPECT_EQ(meter().GetUnitLabel(2, true), "psig");
    EXPECT_EQ(meter().GetUnitLabel(3, true), "inh2og");
}

TEST_F(SelectableUnits, ADamagedFileGivesWayToTheDefaults)
{
    const std::vector<u8> defaults = *fileReadAll(file);
    // 71 bytes come before the rows, then 128 rows of 7 bytes, 896 in all.
    ASSERT_EQ(defaults.size(), 71u + 896);
    for (const u32 offset : {0, 1, 3, 52, 63, 65, 67, 69, 966}) {
        // One flipped bit must be enough to have the file refused, from the first byte to the last
        // one, 966. Loading then writes the defaults again, which gives the next round a good file
        // to damage.
        fileWriteTo(file, bytesOf(static_cast<u8>(defaults[offset] ^ 1)), offset);
        EXPECT_FALSE(meter().ReadUnitsFile("Default.usf", false)) << offset;
        meter().LoadUnitsFile();
        EXPECT_EQ(fileReadAll(file), defaults);
    }
}

TEST_F(SelectableUnits, TheBlockCarriesRowsBothWays)
{
    // A header of 24 bytes and 64 rows of 7 make 472; a buffer one byte shorter gets nothing.
    std::vector<u8> block(472);
    EXPECT_EQ(readRegister(slot, 26, 0, Bytes(block).first(471)), 0u);
    ASSERT_EQ(readRegister(slot, 26, 0, block), 472u);
    // Writing back what was just read changes no row, so no hook may be called.
    EXPECT_NE(writeRegister(slot, 26, 0, block), 0u);
    EXPECT_THAT(meter().calls, ElementsAre());

    // The header may announce shorter rows than the app's own: 5 bytes stop before the reserved
    // field. Three of them need 24 + 15 bytes, so 24 + 14 is refused.
    store(block, UnitsBlockHeader{.format = 1, .rowCount = 3, .rowSize = 5});
    const u8 shortRows[] = {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 2, UnitCode::bar, 0, 0};
    store(block, shortRows, 24);
    EXPECT_EQ(writeRegister(slot, 26, 0, ConstBytes(block).first(24 + 14)), 0u);
    EXPECT_NE(writeRegister(slot, 26, 0, block), 0u);
    // Rows 0 and 1 repeat what the table holds; only row 2 goes from psia to bar.
    EXPECT_THAT(meter().calls, ElementsAre("row 2"));
    EXPECT_EQ(regString({slot, 11, 2}), "bar");

    writeRegU8({slot, 23, 0}, 2);
    const std::string dump = *fileReadText("\\Suconvert\\SuTemp.txt");
    // The fields are row, class, code and flags, the flags in hexadecimal. The dump ends with row
    // 69.
    EXPECT_THAT(dump, testing::HasSubstr("\r\nGRP=20,10,1,2423\r\n"));
    EXPECT_THAT(dump, testing::EndsWith("GRP=69,8,1,0\r\n"));
}

TEST_F(SelectableUnits, ProductsComeOutInTheUnitsThatTheirLabelShows)
{
    const Meter& app = meter();
    const auto energyIn = [](u16 flags) { return makeUnitsRow(0, UnitClass::Energy, UnitCode::btu, flags); };
    // 1000 Btu/SCF and 2 MCF; 1000 Btu/SCF and 48 MCF a day; 20000 Btu/lbm and 3 US tons; 0.8 kg/m3 and 1 MCF a day.
    EXPECT_NEAR(app.ConvertEnergyFromVolume(1000, 2, 17, energyIn(UnitFlag::none)), 2e6, 2);
    EXPECT_NEAR(app.ConvertEnergyFromVolume(1000, 2, 17, energyIn(UnitFlag::millions)), 2, 2e-6);
    // Row 29 is MBtu an hour: 48,000 SCF a day are 2000 an hour, times 1000 Btu is 2,000,000 Btu
    // or 2000 MBtu.
    EXPECT_NEAR(app.ConvertEnergyRateFromVolume(1000, 48, 20, app.GetUnitsRow(29)), 2000, 2e-3);
    // Row 61 is MMBtu: 3 * 2000 lbm * 20000 Btu = 120,000,000 Btu.
    EXPECT_NEAR(app.ConvertEnergyFromMass(20000, 3, 12, app.GetUnitsRow(61)), 120, 1e-4);
    // From row 20 to row 14, lbm an hour: cubic metres times density give kg, then lbm, and 24
    // turns the day into hours.
    EXPECT_NEAR(app.ConvertMassRateFromVolumeRate(1, 20, 14, 0.8f), 0.8 * 28.31685 / 0.4535924 / 24, 1e-5);

    // Air at 60 deg F and 14.696 psia.
    EXPECT_NEAR(Meter::ConvertDensity(60, UnitCode::degF, 14.696f, UnitCode::psi, UnitCode::lbmPerFt3, 1, 1), 0.07632,
                1e-5);
    // 20000 Btu/lbm * 0.05 lbm/ft3 = 1000 Btu for a cubic foot.
    EXPECT_NEAR(Meter::ConvertHeatingValueToVolume(20000, true, UnitCode::btuPerLbm, UnitCode::btuPerScf, 0.05f,
                                                   UnitCode::lbmPerFt3),
                1000, 1e-3);
}

// Every row of the built-in table as class, unit code and flags, typed here from the list that the hosts and the
// site files were made with; the spares are class 0, unit 0 and marked as such.
TEST(DefaultUnits, EveryRowHoldsItsClassUnitAndFlags)
{
    struct Expected {
        u8 unitClass, unitCode;
        u16 flags;
    };
    constexpr Expected used[] = {
        {0, 0, 0x0000},  {1, 1, 0x0000},  {2, 4, 0x0000},  {2, 1, 0x0000},  {2, 4, 0x0000},  {3, 1, 0x0000},
        {4, 1, 0x0000},  {5, 0, 0x0000},  {6, 0, 0x0000},  {7, 1, 0x0000},  {8, 1, 0x0000},  {9, 2, 0x0000},
        {9, 4, 0x0000},  {9, 4, 0x0000},  {9, 2, 0x0022},  {9, 4, 0x0023},  {10, 1, 0x2000}, {10, 1, 0x2400},
        {10, 1, 0x2400}, {10, 1, 0x2022}, {10, 1, 0x2423}, {23, 1, 0x2000}, {23, 1, 0x2400}, {23, 1, 0x2400},
        {23, 1, 0x2022}, {23, 1, 0x2423}, {11, 1, 0x0000}, {11, 2, 0x0000}, {11, 2, 0x0000}, {11, 2, 0x0022},
        {11, 2, 0x0023}, {12, 0, 0x0000}, {13, 0, 0x0000}, {23, 1, 0x2022}, {27, 0, 0x2020}, {2, 4, 0x0000},
        {3, 1, 0x0000},  {3, 1, 0x0000},  {17, 1, 0x0000}, {19, 1, 0x0000}, {20, 1, 0x0000}, {18, 0, 0x0000},
        {21, 0, 0x0000}, {23, 1, 0x2000}, {3, 1, 0x0000},  {18, 2, 0x0000}, {28, 0, 0x0000}, {16, 0, 0x0000},
        {6, 8, 0x0000},  {24, 1, 0x0000}, {0, 0, 0x0000},  {23, 1, 0x2040}, {23, 1, 0x2040}, {25, 0, 0x2000},
        {26, 4, 0x4000}, {2, 4, 0x0000},  {2, 1, 0x0000},  {3, 1, 0x0000},  {23, 1, 0x2040}, {10, 1, 0x2400},
        {9, 4, 0x0000},  {11, 3, 0x0000}, {10, 1, 0x2400}, {10, 1, 0x2400}, {32, 1, 0x0000}, {2, 4, 0x0000},
        {3, 1, 0x0000},  {32, 1, 0x0000}, {7, 1, 0x0000},  {8, 1, 0x0000},  {33, 0, 0x0000}, {34, 0, 0x0000}};
    // A row left out of the list would otherwise pass for the first spare, as rows beyond its end
    // are expected to be spares.
    static_assert(std::size(used) == 72);
    ASSERT_EQ(DefaultUnitsTable.size(), 128u);
    for (u32 row = 0; row < DefaultUnitsTable.size(); ++row) {
        SCOPED_TRACE(row);
        const UnitsRow& got = DefaultUnitsTable[row];
        // Rows 72 to 127 are the spares, marked by 0x8000 alone.
        const Expected want = row < std::size(used) ? used[row] : Expected{0, 0, 0x8000};
        EXPECT_EQ(got.row, row);
        EXPECT_EQ(got.unitClass, want.unitClass);
        EXPECT_EQ(got.unitCode, want.unitCode);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.reserved, 0);
    }
}

} // namespace
} // namespace qd
