/*
 * Builds the default gas factor table from component data compiled into the program. The result is
 * a pair of file images, one with names and options and one with the numeric columns, and both
 * follow the row order of the embedded text. That order must match the component codes, because a
 * row's position is its code.
 */
#include "gasprops/gasfactors/OwnerUnits.h"
#include "gasprops/gasfactors/TableFiles.h"
#include "qdCommon/Text.h"

#include <algorithm>

namespace qd {
namespace {

/// A line of column names, then the components in the order of their codes.
constexpr std::string_view componentTable =
#include "Gpa2145.inc"
    ;

constexpr TableFileHeader currentHeader{TableFileHeader::validMarker, TableFileHeader::newestVersion};

std::vector<std::string_view> cellsOf(std::string_view column)
{
    const auto lines = split(componentTable, '\n');
    const auto names = split(lines.front(), ',');
    const auto position = static_cast<size_t>(std::ranges::find(names, column) - names.begin());
    std::vector<std::string_view> cells;
    for (size_t code = 0; code < gasComponentCount; ++code)
        cells.push_back(split(lines.at(code + 1), ',').at(position));
    return cells;
}

PerSlot<float> numbersOf(std::string_view column)
{
    // Slots beyond the last component stay 0.
    PerSlot<float> numbers{};
    std::ranges::transform(cellsOf(column), numbers.begin(),
                           [](std::string_view cell) { return static_cast<float>(parseDouble(cell)); });
    return numbers;
}

} // namespace

// The component file is referred to by the table's own name; the two differ only in extension.
GasFactorTableFile defaultTableFile()
{
    GasFactorTableFile file{
        .header = currentHeader,
        .basis = HeatingValueBasis::Volume,
        .method = GasFactorMethod::Aga8,
        .selectedHeatingValue = SelectedHeatingValue::Secondary,
        .componentFileName = defaultTableName,
    };
    std::ranges::copy(cellsOf("component"), file.names.begin());
    return file;
}

GasFactorComponentFile defaultComponentFile()
{
    GasFactorComponentFile file{
        .header = currentHeader,
        .columns = {numbersOf("ideal_relative_density"), numbersOf("gal_per_mcf"), numbersOf("summation_psia"),
                    numbersOf("gross_btu_ft3"), numbersOf("net_btu_ft3")},
        .referencePressure = 14.696f,
        .referenceTemperature = 60,
        .labels = {"Btu/SCF", "Btu/lbm", "USgal/MCF"},
        .storedTemperatureUnit = gasunits::degF.code,
        .storedPressureUnit = gasunits::psia.code,
        .airMolarMass = defaultAirMolarMass,
        .airCompressibility = defaultAirCompressibility,
        .units = gasunits::customaryCodes,
        .liquidYieldColumnUnit = gasunits::gallonPerMcf.code,
    };
    // Slot n gets code n, in step with the rows that `numbersOf` reads.
    for (u8 slot = 0; slot < gasFactorSlotCount; ++slot)
        file.codes[slot] = slot < gasComponentCount ? slot : u8{GasComponentCode::Unused};
    return file;
}

} // namespace qd
