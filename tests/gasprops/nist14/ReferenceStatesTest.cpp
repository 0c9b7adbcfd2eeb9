/*
 * Runs a table of reference states through propertiesOf and compares phase, density,
 * compressibility and the other properties with the row's figures. Each row supplies its own
 * composition, temperature and pressure, and its group decides how close the results must come. A
 * cell left empty in the table is not compared.
 */
#include "Analyses.h"
#include "support/Csv.h"

namespace qd::test {
namespace {

/// In percent.
struct Tolerances {
    double density, viscosity, heatCapacityRatio, speedOfSound;
};

Tolerances tolerancesOf(const CsvRow& row)
{
    // Built anew for each row, because two limits depend on the row itself: hydrogen sulphide
    // doubles the viscosity limit of a pure gas, and a mixture at one atmosphere gets a much
    // tighter density limit. The pressure is compared as text, so it must be written exactly so in
    // the table. A group that is not listed makes at() throw.
    const std::map<std::string, Tolerances> byGroup{
        {"pure_gas", {0.15, row.number("hydrogen_sulfide") > 0 ? 10.0 : 5.0, 0.5, 0.3}},
        {"pure_liquid", {0.15, 3, 1.5, 1.5}},
        {"mixture_gas", {row.text("P_bar") == "1.01325" ? 0.03 : 0.75, 4, 1.5, 0.75}},
        {"mixture_liquid", {2, 8, 2.5, 3}},
        {"lng", {0.3, 0, 8, 4}},
        {"two_phase", {5, 0, 0, 0}},
    };
    return byGroup.at(row.text("group"));
}

Analysis analysisIn(const CsvRow& row)
{
    constexpr std::pair<Slot, const char*> columns[] = {
        {N2, "nitrogen"},    {CO2, "carbon_dioxide"}, {H2S, "hydrogen_sulfide"},
        {C1, "methane"},     {C2, "ethane"},          {C3, "propane"},
        {nC4, "n_butane"},   {iC4, "isobutane"},      {nC5, "n_pentane"},
        {iC5, "isopentane"}, {C6, "n_hexane"},        {C7, "n_heptane"},
        {O2, "oxygen"},      {CO, "carbon_monoxide"}, {Ar, "argon"},
    };
    // Starts at zero, so a slot without a column above stays absent from the gas.
    Analysis analysis{};
    for (const auto& [slot, column] : columns)
        analysis[slot] = row.number(column);
    return analysis;
}

TEST(ReferenceStates, AreMetInPhaseAndProperties)
{
    const std::vector<CsvRow> rows = readReferenceTable("fluids/mixture_properties.csv");
    // Without this an empty table would pass with nothing checked.
    ASSERT_FALSE(rows.empty());
    for (const CsvRow& row : rows) {
        SCOPED_TRACE(row.text("id"));
        const Nist14Results results = propertiesOf(analysisIn(row), row.number("T_K"), row.number("P_bar"));
        const Tolerances tolerance = tolerancesOf(row);
        const auto expect = [&](const char* column, double actual, double percent) {
            // The number is read only when the cell has text, as the conditional evaluates just
            // one branch.
            EXPECT_TRUE(row.text(column).empty() ? testing::AssertionSuccess()
                                                 : withinPercent(actual, row.number(column), percent))
                << column;
        };
        // Two-phase rows fall to the vapour value here.
        const auto ofPhase = [&](const Nist14Results::Property& property) {
            return row.text("phase") == "liquid" ? property.liquid : property.vapour;
        };

        // A single-phase row must give exactly 0 or 1; only a two-phase split has room to differ.
        EXPECT_NEAR(results.phaseFraction.liquid, row.number("liquid_fraction"),
                    row.text("phase") == "two-phase" ? 0.03 : 0);
        expect("molar_mass_g_mol", results.molarMass.total, 0.01);
        expect("density_mol_L", results.density.total, tolerance.density);
        // mol/L times g/mol gives g/L, which is the same number as kg/m3.
        expect("density_kg_m3", results.density.total * results.molarMass.total, tolerance.density);
        expect("Z", results.compressibility.total, tolerance.density);
        expect("viscosity_uP", ofPhase(results.viscosity), tolerance.viscosity);
        expect("cp_cv", ofPhase(results.heatCapacityRatio), tolerance.heatCapacityRatio);
        expect("speed_of_sound_m_s", ofPhase(results.speedOfSound), tolerance.speedOfSound);
    }
}

} // namespace
} // namespace qd::test
