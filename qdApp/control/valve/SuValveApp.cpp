/*
 * Works out the valve's flow rate and line pressure in the units that the flow source has
 * selected, and enters the class in the catalog. The units are read without the lock and handed to
 * both calculations, which leave the work to CvalveApp when there are none.
 */
#include "control/valve/ValveApp.h"

#include "framework/AppCatalog.h"

namespace qd {

std::optional<SourceUnits> CsuValveApp::ReadSourceUnits(u8 source)
{
    return readSourceUnits(source);
}

std::optional<CvalveApp::UnitsLabel> CsuValveApp::GetSourceUnitsLabel(u8 source, u32 index)
{
    const auto text = readSourceUnitsLabel(source, index);
    if (!text)
        return std::nullopt;
    UnitsLabel label{};
    text->copy(label.data(), label.size() - 1);
    return label;
}

void CsuValveApp::UpdateFlowRate(const std::optional<SourceUnits>& units)
{
    if (!units)
        return CvalveApp::UpdateFlowRate(units);
    state_.flowRate = state_.sourceFlowRate;
    // Undoes the base class's factor of 0.024: a daily 24 becomes 1000 per hour. The source value
    // has to be copied to flowRate first, since it is overwritten here.
    state_.sourceFlowRate = static_cast<float>(state_.flowRate * (1000.0 / 24));
}

void CsuValveApp::LinePressureFromFlow(const std::optional<SourceUnits>& units)
{
    constexpr double feetPerMetre = 3.2808399, inchesPerMillimetre = 0.0393700787;
    constexpr Unit psia{UnitCode::psi};
    if (!units)
        return CvalveApp::LinePressureFromFlow(units);

    constexpr Unit scfPerDay{UnitCode::cubicFoot, UnitFlag::ones | UnitFlag::perDay};
    const bool metric = units->hasMetricLengths();
    const double downstream = ConvertUnits(state_.staticPressure, UnitClass::Pressure, units->pressure, psia);
    const double upstream = weymouthUpstreamPsia(
        downstream, ConvertUnits(state_.flowRate, UnitClass::Volume, units->flowRate, scfPerDay),
        config_.PipeID * (metric ? inchesPerMillimetre : 1), config_.PipeLength * (metric ? feetPerMetre : 1));

    const auto inSourceUnit = [&](double psi) {
        return ConvertUnits(static_cast<float>(psi), UnitClass::Pressure, psia, units->pressure);
    };
    state_.otherSidePressure = inSourceUnit(upstream);
    // With a PipeID of 0 upstream is 0, and the difference is set to 0 instead of minus the
    // downstream pressure.
    config_.pressureDifference = upstream == 0 ? 0 : inSourceUnit(upstream - downstream);
}

void addValveApps(AppCatalog& catalog)
{
    catalog.add<CsuValveApp>(AppType::Valve);
}

} // namespace qd
