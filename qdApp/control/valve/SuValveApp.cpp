#include "control/valve/ValveApp.h"

#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"

#include <algorithm>

namespace qd {
namespace {

enum UnitsRowOfRun : u8 { lengthRow = 1, pressureRow = 2, dpRow = 3, totalRow = 18, flowRow = 20 };

bool hasSelectableUnits(AppType type)
{
    constexpr u8 types[] = {20, 21, 30, 31, 33, 34, 35, 50, 53, 55, 69, 70, 72, 106, 107};
    return std::ranges::count(types, static_cast<u8>(type)) > 0;
}

} // namespace

std::optional<CvalveApp::SourceUnits> CsuValveApp::ReadSourceUnits(u8 source)
{
    const AppRef run = getApp(source);
    if (!run || !hasSelectableUnits(run->GetType()))
        return std::nullopt;
    const AppLock lock(*run);
    const auto rows = run->GetUnitsTable();
    return rows.size() > flowRow ? std::optional(SourceUnits{rows[lengthRow], rows[pressureRow], rows[flowRow]})
                                 : std::nullopt;
}

std::optional<CvalveApp::UnitsLabel> CsuValveApp::GetSourceUnitsLabel(u8 source, u32 index)
{
    constexpr u8 rows[] = {pressureRow, totalRow, lengthRow, flowRow, dpRow};
    constexpr u32 labelArray = 11;
    if (getApp(source) && !hasSelectableUnits(getAppType(source)))
        return CvalveApp::GetSourceUnitsLabel(source, index);
    RegValueBuffer label{};
    if (index >= std::size(rows) || readRegister(source, labelArray, rows[index], label) == 0)
        return std::nullopt;
    return load<UnitsLabel>(label);
}

void CsuValveApp::UpdateFlowRate(const std::optional<SourceUnits>& units)
{
    if (!units)
        return CvalveApp::UpdateFlowRate(units);
    state_.flowRate = state_.sourceFlowRate;
    state_.sourceFlowRate = static_cast<float>(state_.flowRate * (1000.0 / 24));
}

void CsuValveApp::LinePressureFromFlow(const std::optional<SourceUnits>& units)
{
    constexpr u8 metricLengths[] = {0, 3};
    constexpr double feetPerMetre = 3.2808399, inchesPerMillimetre = 0.0393700787;
    constexpr Unit psia{UnitCode::psi};
    if (!units)
        return CvalveApp::LinePressureFromFlow(units);

    const bool metric = std::ranges::count(metricLengths, units->length.unitCode) > 0;
    const Unit pressureUnit = unitOf(units->pressure);
    const Unit scfPerDay{UnitCode::cubicFoot,
                         static_cast<u16>((units->flow.flags & ~(UnitFlag::postMultiplier | UnitFlag::preMultiplier)) |
                                          UnitFlag::perDay)};
    const double downstream = ConvertUnits(state_.staticPressure, UnitClass::Pressure, pressureUnit, psia);
    const double upstream = weymouthUpstreamPsia(
        downstream, ConvertUnits(state_.flowRate, UnitClass::Volume, unitOf(units->flow), scfPerDay),
        config_.PipeID * (metric ? inchesPerMillimetre : 1), config_.PipeLength * (metric ? feetPerMetre : 1));

    const auto inSourceUnit = [&](double psi) {
        return ConvertUnits(static_cast<float>(psi), UnitClass::Pressure, psia, pressureUnit);
    };
    state_.otherSidePressure = inSourceUnit(upstream);
    config_.pressureDifference = upstream == 0 ? 0 : inSourceUnit(upstream - downstream);
}

void addValveApps(AppCatalog& catalog)
{
    catalog.add<CsuValveApp>(AppType::Valve);
}

} // namespace qd
