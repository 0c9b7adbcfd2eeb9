#pragma once

#include "gasprops/GasComposition.h"
#include "support/Csv.h"

#include <limits>
#include <stdexcept>

namespace qd::test {

/// What a broken transmitter or a corrupt file can deliver in place of a pressure, an amount or an absolute
/// temperature.
constexpr float hostileValues[]{0, -1000, std::numeric_limits<float>::quiet_NaN(), 1e30f,
                                std::numeric_limits<float>::infinity()};

inline float single(const CsvRow& row, const std::string& column)
{
    return static_cast<float>(row.number(column));
}

inline GasComposition compositionOf(const CsvRow& row)
{
    GasComposition percent{};
    size_t i = 0;
    for (const char* name : {"N2",  "CO2", "H2S", "H2O", "He",  "C1",   "C2", "C3", "nC4", "iC4", "nC5",
                             "iC5", "nC6", "nC7", "nC8", "nC9", "nC10", "O2", "CO", "H2",  "Ar"})
        percent[i++] = single(row, name);
    return percent;
}

/// The first row of a gas in the table of the detail method.
inline CsvRow referenceRow(std::string_view gas)
{
    for (const CsvRow& row : readReferenceTable("gas/aga8_detail.csv"))
        if (row.text("gas") == gas)
            return row;
    throw std::out_of_range(std::string(gas));
}

inline GasComposition referenceGas(std::string_view gas)
{
    return compositionOf(referenceRow(gas));
}

/// The real gross heating value of methane at 14.73 psia and 60 deg F, in Btu/SCF: the ideal one of the published
/// component table, 1010 at 14.696 psia, carried to 14.73 psia and divided by the detail method's Z there.
inline double methaneRealHeatingValue()
{
    constexpr double idealAtTablePressure = 1010, tablePressure = 14.696, basePressure = 14.73;
    return idealAtTablePressure * basePressure / tablePressure / referenceRow("methane").number("z_base");
}

inline GasComposition mixtureOf(std::initializer_list<std::pair<u8, float>> parts)
{
    GasComposition percent{};
    for (const auto& [code, amount] : parts)
        percent[code] = amount;
    return percent;
}

} // namespace qd::test
