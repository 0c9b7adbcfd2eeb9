#pragma once

#include "gasprops/gasfactors/GasFactorSettings.h"
#include "gasprops/gasfactors/GasFactorsOwner.h"

namespace qd::gasunits {

/// The rows of the meter run's units table that gas factors use.
enum Row : u8 {
    Pressure = 2,
    Temperature = 5,
    Density = 8,
    HeatingValueVolume = 9,
    HeatingValueMass = 10,
    Velocity = 34,
    LiquidYield = 64,
    TablePressure = 65,
    TableTemperature = 66,
    TableLiquidYield = 67,
    TableHeatingValueVolume = 68,
    TableHeatingValueMass = 69,
};

using Unit = GasFactorsOwner::Unit;
constexpr Unit psia{2, 4}, MPa{2, 8}, pascal{2, 9};
constexpr Unit degC{3, 0, 0x20}, degF{3, 1}, kelvin{3, 3};
constexpr Unit kgPerM3{6, 0};
constexpr Unit MJPerM3{7, 0}, btuPerScf{7, 1}, kcalPerM3{7, 12};
constexpr Unit MJPerKg{8, 0}, btuPerLbm{8, 1};
constexpr Unit litrePerM3{32, 0}, gallonPerMcf{32, 1};

constexpr GasFactorUnitCodes customaryCodes{psia.code, degF.code, gallonPerMcf.code, btuPerScf.code, btuPerLbm.code};

/// Between units and rows in any combination. While the meter run has no units table, rows convert nothing.
template <class From, class To>
float convert(GasFactorsOwner& owner, float value, From from, To to)
{
    const auto unitOf = [&](auto which) -> std::optional<Unit> {
        if constexpr (std::is_same_v<decltype(which), Row>)
            return owner.OwnerUnit(which);
        else
            return which;
    };
    const auto source = unitOf(from);
    const auto target = unitOf(to);
    return source && target ? owner.ConvertOwnerUnits(value, *source, *target) : value;
}

} // namespace qd::gasunits
