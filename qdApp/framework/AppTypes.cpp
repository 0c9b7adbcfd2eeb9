#include "framework/AppTypes.h"

#include <algorithm>
#include <fmt/core.h>

namespace qd {
namespace {

constexpr AppTypeRow typeRows[] = {
    {AppType::System, "System", 7310000, 10},
    {AppType::Communications, "Communications", 7310003, 4},
    {AppType::Io, "I/O Interface", 7310001, 5},
    {AppType::Transmitters, "Jmt Interface", 7310012, 7},
    {AppType::KroClient, "Kro Client", 7310061, 1},
    {AppType::ThermsMaster, "Therms Master", 7310011, 3},
    {AppType::ThermsSlave, "Therms Slave", 7310014, 1},
    {AppType::AnalysisTrend, "Analysis Trend File", 7310049, 1},
    {AppType::OrificeRun, "suAGA-3 Measurement", 7310020, 5},
    {AppType::LinearRun, "SU AGA-7 Measurement", 7310021, 5},
    {AppType::Valve, "Valve Control", 7310009, 6},
    {AppType::Trend, "Trend System", 7310007, 1},
    {AppType::Alarms, "Alarm System", 7310008, 5},
    {AppType::PulseAccumulator, "Pulse Accumulator", 7310032, 2},
    {AppType::Pid, "PID Control", 7310063, 3},
    {AppType::Shutdown, "Shutdown", 7310059, 5},
    {AppType::Plunger, "PlungerSU", 7310065, 3},
    {AppType::PadController, "Pad Controller", 7310062, 3},
    {AppType::Pump, "Pump Interface", 7310016, 8},
    {AppType::OilTransfer, "Oil Transfer", 7310037, 2},
    {AppType::TankGauge, "DepthKeeper", 7310015, 3},
    {AppType::Operations, "Operations", 7310018, 3},
    {AppType::HoldingRegisters, "Holding Registers", 7310010, 1},
    {AppType::UnitsConversion, "Units Conversion", 7310026, 2},
    {AppType::HostInterface, "Host Interface", 7310019, 1},
    {AppType::Iec, "IEC Interface", 7310013, 3},
    {AppType::Display, "Display", 7310002, 2},
    {AppType::Web, "VURav Ezovuv", 7310088, 1},
    {AppType::ConeRun, "SuVCone Measurement", 7310053, 5},
    {AppType::CoriolisRun, "SU Coriolis Measurement", 7310055, 5},
    {AppType::CoriolisInterface, "Coriolis Interface", 7310058, 2},
    {AppType::EnronInterface, "ENRON Interface", 7310105, 1},
    {AppType::NozzleRun, "suNozzle Measurement", 7310106, 3},
    {AppType::IpMultiplexer, "IP Multiplexer", 7310067, 1},
    {AppType::GasLift, "Gas Lift", 7310068, 8},
    {AppType::LiquidRun, "SU API Liquid Measurement", 7310107, 3},
    {AppType::Nist14GasRun, "SU-NIST14 Gas", 7310069, 2},
    {AppType::Nist14LiquidRun, "SU-NIST14 Liquid", 7310070, 2},
    {AppType::WedgeRun, "Wedge Gas SU", 7310072, 2},
    {AppType::Facility, "Facility Management App", 7310108, 1},
};

// The categories also hold codes of the product family's other programs, which count when a table names them.
constexpr u8 measurementTypes[] = {4,  5,  6,  20, 21, 22, 23, 24, 27, 28,  30,
                                   31, 33, 34, 35, 53, 55, 69, 70, 72, 106, 107};
constexpr u8 selectableUnitsTypes[] = {20, 21, 30, 31, 33, 34, 35, 50, 53, 55, 69, 70, 72, 106, 107};
constexpr u8 communicationTypes[] = {3, 11, 12, 14, 15, 16, 42, 47, 57, 58, 60, 61, 98, 99, 105};
constexpr u8 alarmTypes[] = {8, 41};
constexpr u8 valveControlTypes[] = {9, 36};
constexpr u8 trendTypes[] = {7, 41, 49};

} // namespace

bool isInCategory(AppType type, AppCategory category)
{
    const auto isAmong = [type](ConstBytes codes) { return std::ranges::count(codes, static_cast<u8>(type)) > 0; };
    switch (category) {
    case AppCategory::Measurement: return isAmong(measurementTypes);
    case AppCategory::Communication: return isAmong(communicationTypes);
    case AppCategory::Alarm: return isAmong(alarmTypes);
    case AppCategory::ValveControl: return isAmong(valveControlTypes);
    case AppCategory::TrendCapable: return isAmong(trendTypes) || isAmong(measurementTypes);
    case AppCategory::SelectableUnits: return isAmong(selectableUnitsTypes);
    }
    return false;
}

std::string AppTypeRow::partNumberText() const
{
    return fmt::format("{:07}-{:03}", partNumber, revision);
}

std::span<const AppTypeRow> appTypeRows()
{
    return typeRows;
}

const AppTypeRow* findAppTypeRow(AppType type)
{
    const auto* row = std::ranges::find(typeRows, type, &AppTypeRow::type);
    return row == std::end(typeRows) ? nullptr : row;
}

std::string_view getAppTypeName(AppType type)
{
    if (type == AppType::None)
        return "Spare";
    const AppTypeRow* const row = findAppTypeRow(type);
    return row ? row->name : "Unknown";
}

} // namespace qd
