/*
 * Finds the units that the app in another slot works in, as unit codes or as a label. An empty
 * slot gives nothing from either function, while an app in fixed units gives nothing from the
 * first and an empty label from the second.
 */
#include "control/SourceUnits.h"

#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "units/UnitsRegisters.h"

namespace qd {
namespace {

/// Rows of a meter run's units table.
constexpr u8 lengthRow = 1, volumeRow = 18, flowRateRow = 20, velocityRow = 34;

} // namespace

std::optional<SourceUnits> readSourceUnits(u8 slot)
{
    const auto source = getAppAs<cSuBaseApp>(slot);
    if (!source || !hasSelectableUnits(source->GetType()))
        return std::nullopt;
    const AppLock lock(*source);
    if (!source->HasUnitsTable())
        return std::nullopt;
    const auto unit = [&](u8 row) { return unitOf(source->GetUnitsRow(row)); };
    return SourceUnits{.length = unit(lengthRow),
                       .pressure = unit(CommonUnitsRow::staticPressure),
                       .flowRate = unit(flowRateRow),
                       .temperature = unit(CommonUnitsRow::temperature),
                       .velocity = unit(velocityRow)};
}

std::optional<std::string> readSourceUnitsLabel(u8 slot, u32 quantity)
{
    constexpr size_t longestLabel = 10;
    constexpr u8 rows[] = {CommonUnitsRow::staticPressure, volumeRow, lengthRow, flowRateRow,
                           CommonUnitsRow::differentialPressure};
    const AppType type = getAppType(slot);
    if (slot == 0 || type == AppType::None)
        return std::nullopt;
    if (!hasSelectableUnits(type))
        return "";
    // The bound is tested before the index is used. The units themselves are dropped here: the
    // call only proves that the source has a units table.
    if (quantity >= std::size(rows) || !readSourceUnits(slot))
        return std::nullopt;
    // The lock inside `readSourceUnits` is released by now, as a register read needs. Quantity 3
    // picks row 20.
    return regString(UnitsRegister::label.next(rows[quantity]).in(slot)).substr(0, longestLabel);
}

} // namespace qd
