/*
 * Drives CGasFactors through its registers and its files on disk, with the fixture's FakeMeterRun
 * as the owner. SiteTable writes a table file and a component file that a test has altered, and a
 * text written to array 9 loads them by name. The effect is read back through other registers, the
 * settings, or the units and counters in the run. restart() builds a new object on the same files
 * and owner, which shows what was kept on disk.
 */
#include "GasFactorsFixture.h"

namespace qd::test {
namespace {

using Code = GasComponentCode;

/// The files "site.cft" and "site.gft", at first those of the default table.
struct SiteTable {
    GasFactorTableFile table = defaultTableFile();
    GasFactorComponentFile components = defaultComponentFile();
    // The sizes cut what write() puts on disk, so a test can offer a shorter file. They must not
    // exceed the structures, since first() takes that many bytes from them.
    size_t tableSize = sizeof table;
    size_t componentsSize = sizeof components;

    SiteTable() { table.componentFileName = "site"; }
    void write(const std::string& folder = "\\Run1") const
    {
        fileReplace(folder + "\\site.cft", bytesOf(table).first(tableSize));
        fileReplace(folder + "\\site.gft", bytesOf(components).first(componentsSize));
    }
};

TEST_F(GasFactors, AFreshRunHasTheDefaultTableAndKeepsItsSettings)
{
    EXPECT_EQ(fileSizeOf("\\Run1\\GasFactor.cfg"), 3507u);
    EXPECT_EQ(readText(tableName), "gpa-2172-96-aga8-2145-09-r1");
    EXPECT_EQ(readText(tableFiles), readText(tableName));
    EXPECT_EQ(readText(0, Code::Ar), "Ar");
    EXPECT_EQ(read<u8>(7, 0), 5);
    // The fake run starts row 68 with code 0, so the gas factors themselves have set the owner's
    // unit from their table.
    EXPECT_EQ(run.rows[68].code, gasunits::btuPerScf.code);
    restart(); // before anything was written
    EXPECT_EQ(read<u8>(7, 0), 5);
    writeByte(enabled, 1);
    restart();
    EXPECT_EQ(read<u8>(7, 0), 5);

    writeByte(compressibilityMethod, 6);
    restart();
    EXPECT_EQ(read<u8>(7, 0), 6);
    // Loading a table replaces the method as well: the 6 that outlived a restart gives way to the
    // default table's 5.
    writeText(1, defaultTableName);
    EXPECT_EQ(read<u8>(7, 0), 5);

    writeFloat(saturation, 50);
    // Has to precede restart(), so that the new object meets the lower number. The saturation of
    // 50 is then dropped and reads 100 again.
    --run.identity.version; // the file is now from a newer program
    restart();
    EXPECT_EQ(read<float>(8, 8), 100);
}

TEST_F(GasFactors, AFailedLoadChangesNothing)
{
    // Each fault spoils one thing in an otherwise loadable pair. The sizes lie just under the
    // shorter forms that do load: 2364 bytes against 2365, and 825 against 829.
    const std::function<void(SiteTable&)> faults[]{
        [](SiteTable& site) { site.table.header.marker = '('; },
        [](SiteTable& site) { site.table.header.version = 4; },
        [](SiteTable& site) { site.tableSize = 2364; },
        [](SiteTable& site) { site.table.componentFileName = "missing"; },
        [](SiteTable& site) { site.table.componentFileName = "..\\Run1\\site"; },
        [](SiteTable& site) { site.components.header.marker = 0; },
        [](SiteTable& site) { site.componentsSize = 825; },
    };
    // A copy, because settings() refers to the live object and would always equal itself.
    const GasFactorSettings before = settings();
    for (const auto& fault : faults) {
        SiteTable site;
        fault(site);
        site.write();
        // The write reports its 65 bytes even though the load fails, so only the unchanged
        // settings show the refusal.
        EXPECT_EQ(writeText(1, "site"), 65u);
        EXPECT_TRUE(std::ranges::equal(bytesOf(settings()), bytesOf(before)));
    }
    // With an intact pair on disk, the folder in the name is the only reason left to refuse; the
    // plain name loads.
    SiteTable().write();
    EXPECT_FALSE(factors->LoadTables("..\\Run1\\site"));
    EXPECT_FALSE(factors->LoadComponentFile("../Run1/site"));
    EXPECT_TRUE(factors->LoadTables("site"));
}

TEST_F(GasFactors, LoadsTheShorterFormsOfBothFiles)
{
    SiteTable site;
    site.table.basis = HeatingValueBasis::AlternateVolume;
    site.table.hostData.references[1] = {RegAddr(3, 90, 1), RegAddr(3, 4, 1)};
    // Leaves no terminator in the name. After the load, character 64 has to be zero again.
    std::ranges::fill(site.table.names[0].chars, 'x');
    site.components.labels = {"btu/scf", "", "liter/m3"};
    site.tableSize = 2365;
    site.componentsSize = 829;
    site.write();
    writeText(1, "site");

    EXPECT_EQ(readText(componentFile), "site");
    EXPECT_EQ(read<u8>(7, 5), 1);
    EXPECT_EQ(settings().names[0].chars[64], '\0');
    EXPECT_EQ(settings().hostData.references[1][0], RegAddr(11, 90, 1));
    EXPECT_EQ(settings().hostData.references[1][1], RegAddr(3, 4, 1));
    // Registers 13 to 17 of array 7 mirror the owner's rows 65 to 69. With i = 2, register 15 and
    // row 67 both hold 0, the code of liter/m3.
    const u8 codes[]{4, 1, 0, 1, 1};
    for (u8 i = 0; i < 5; ++i) {
        EXPECT_EQ(read<u8>(7, 13 + i), codes[i]);
        EXPECT_EQ(run.rows[65 + i].code, codes[i]);
    }
}

TEST_F(GasFactors, AComponentFileFillsTheSlotsByCode)
{
    SiteTable site;
    // The code decides the slot, not the position: entry 0 now names C1, so its 37.7 is read at
    // C1.
    site.components.codes[0] = Code::C1;
    site.components.columns.primaryHeatingValue[0] = 37.7f;
    site.components.liquidYieldColumnUnit = gasunits::litrePerM3.code;
    site.write();
    writeText(0, "site");
    EXPECT_EQ(read<float>(5, Code::C1), 37.7f);
    EXPECT_EQ(read<float>(2, Code::N2), 0);
    EXPECT_EQ(read<u8>(7, 15), 0);
}

TEST_F(GasFactors, TheSharedFolderComesFirstAndReturnsFromColdStorage)
{
    SiteTable().write("\\Run1\\GasFactors");
    EXPECT_EQ(read<u8>(7, 10), 1);
    EXPECT_EQ(readText(componentFiles), "site");

    SiteTable().write("\\GasFactors");
    // An empty file is listed too, and its name ends at the first dot: "a.v2.cft" becomes "a",
    // ahead of "site".
    fileReplace("\\GasFactors\\a.v2.cft", {});
    EXPECT_EQ(read<u8>(7, 10), 2);
    EXPECT_EQ(readText(tableFiles), "a");
    GasFactorText text = "stale";
    // A text read returns the length, 4 for "site". Past the end of the list it returns 0 and
    // still clears the caller's old text.
    EXPECT_EQ(factors->ReadRegister(9, 101, writableBytesOf(text)), 4u);
    EXPECT_EQ(factors->ReadRegister(9, 105, writableBytesOf(text)), 0u);
    EXPECT_TRUE(text.empty());

    // Must run while the folder exists: the restart brings back both files from this copy.
    factors->CopyTableFiles();
    deleteTree("\\GasFactors");
    restart();
    EXPECT_TRUE(fileExists("\\GasFactors\\site.cft") && fileExists("\\GasFactors\\site.gft"));
}

TEST_F(GasFactors, WritesTellTheMeterRunAndAskForAComputation)
{
    calculate(referenceGas("amarillo"));
    // The sizes are unsigned, so the sum is 0 only if every one of the five writes was refused.
    EXPECT_EQ(
        writeByte(7, 13, 0) + writeByte(7, 6, 0) + writeFloat(3, 29, 1) + writeFloat(8, 20, 1) + writeText(2, "x"), 0u);
    EXPECT_FALSE(factors->RecalculationRequested());

    writeByte(heatingValueSource, 1);
    EXPECT_TRUE(factors->RecalculationRequested());
    EXPECT_EQ(run.changes, 0);
    // Both writes reach the owner, which makes three changes with the next one, but only the step
    // from 0 to 1 is logged.
    writeByte(enabled, 1);
    writeByte(enabled, 1);
    writeByte(heatingValueSource, 2);
    EXPECT_EQ(run.changes, 3);
    EXPECT_EQ(run.events, (std::vector<std::array<int, 3>>{{727, 0, 1}}));
    // The write is accepted with 4 bytes, yet the register goes on showing the owner's live 1400.
    EXPECT_EQ(writeFloat(speedOfSound, 1), 4u);
    EXPECT_EQ(read<float>(8, 19), 1400);
    EXPECT_EQ(readText(temperatureUnit), "deg F");
}

TEST_F(GasFactors, ShowsMolarMassesWhenAsked)
{
    editConfig([](GasFactorSettings& edited) { edited.showMolarMass = 1; });
    EXPECT_NEAR(read<float>(2, Code::C1), 16.042, 1e-3);
    // The register converts both ways: 28.9625 is the molar mass of air, so it is stored as a
    // relative density of 1.
    writeFloat(2, Code::C1, 28.9625f);
    EXPECT_EQ(settings().columns.relativeDensity[Code::C1], 1);
}

TEST_F(GasFactors, AUnitChangeConvertsTheTableButNotItsHeatingValues)
{
    calculate(referenceGas("ekofisk"));
    const GasFactorResults before = results();
    // Index 82 comes twice to show that an unchanged unit converts nothing: C3 stays at 27.479 *
    // 0.1336806 = 3.673, where a second conversion would give 0.491.
    for (const u16 index : {80, 81, 82, 82})
        EXPECT_EQ(writeByte(7, index, 0), 1u);
    EXPECT_NEAR(read<float>(8, 4), 101.325, 1e-3);
    EXPECT_NEAR(read<float>(8, 5), 15.5556, 1e-3);
    EXPECT_NEAR(read<float>(3, Code::C3), 27.479 * 0.1336806, 1e-5);
    calculate(referenceGas("ekofisk"));
    EXPECT_FLOAT_EQ(results().realHeatingValue, before.realHeatingValue);
    EXPECT_FLOAT_EQ(results().liquidYield, before.liquidYield);

    // Only the unit changes here. Converted to kWh/m3, the 1010 Btu/SCF would read about 10.45;
    // the number has to stay, also after the pressure unit changes.
    writeByte(setHeatingValueUnit, 13);
    writeByte(setPressureUnit, 4);
    EXPECT_EQ(read<u8>(7, 16), 13);
    EXPECT_EQ(read<float>(5, Code::C1), 1010);
}

} // namespace
} // namespace qd::test
