#include "framework/AppTypes.h"

#include <algorithm>
#include <array>
#include <fmt/core.h>
#include <initializer_list>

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

// What each app of a type sets up before anything of its own, in code order. The meter runs and the communication
// and device interfaces have none: their classes pass their versions and folders to the bases that they share.
// clang-format off
constexpr AppSetupRow setupRows[] = {
    // type                      version folder          settings file     priority only one start options
    {AppType::System,              10,     "\\",           "\\System.cfg",   0,       true,    ""},
    {AppType::Io,                  1,      "Io",           "Io.cfg",         150,     true,    ""},
    {AppType::Display,             1,      "Display",      "",               250,     true,    ""},
    {AppType::Trend,               1,      "\\Trend",      "Trend.cfg",      0,       true,    "wait=1.0,delay=2"},
    {AppType::Alarms,              5,      "",             "Alarms.cfg",     230,     false,   "wait=1.0,delay=2"},
    {AppType::Valve,               6,      "Valve",        "Valve.cfg",      215,     false,   "wait=1.0,delay=3"},
    {AppType::HoldingRegisters,    1,      "Holding",      "",               0,       false,   ""},
    {AppType::Iec,                 3,      "IEC",          "IEC.cfg",        250,     false,   "wait=1.0,delay=2"},
    {AppType::Operations,          3,      "",             "",               0,       false,   "wait=1.0"},
    {AppType::HostInterface,       1,      "Host",         "\\Host.cfg",     0,       false,   ""},
    {AppType::UnitsConversion,     1,      "",             "sucnvrt.cfg",    0,       true,    ""},
    {AppType::PulseAccumulator,    2,      "Pulse",        "Pulse.cfg",      215,     false,   "wait=1.0"},
    {AppType::OilTransfer,         2,      "OilXfer",      "OilXfer.cfg",    220,     false,   "wait=1.0"},
    {AppType::AnalysisTrend,       1,      "\\Analysis",   "aiu.cfg",        0,       true,    ""},
    {AppType::Shutdown,            5,      "Shutdown",     "Safety.cfg",     210,     false,   "wait=1.0,delay=5"},
    {AppType::PadController,       3,      "PadCtl",       "padctl.cfg",     211,     false,   "wait=1.0,delay=2"},
    {AppType::Pid,                 3,      "PID",          "",               0,       false,   "delay=1"},
    {AppType::Plunger,             3,      "SUPlunger",    "Plunger.cfg",    215,     false,   ""},
    {AppType::GasLift,             8,      "GasLift",      "GasLift.cfg",    215,     false,   "wait=1.0,delay=1"},
    {AppType::Web,                 1,      "qdweb",        "",               0,       false,   ""},
    {AppType::Facility,            1,      "Facility",     "facility.cfg",   220,     true,    "wait=1.0,delay=2"},
};
// clang-format on

constexpr u32 mask(std::initializer_list<AppCategory> categories)
{
    u32 bits = 0;
    for (const AppCategory category : categories)
        bits |= 1u << static_cast<u32>(category);
    return bits;
}

struct TypeFamilies {
    AppType type;
    u32 categories;
};

using enum AppCategory;

// The groups of every meter run, and of the apps of other kinds that someone looks for. The meter runs' columns:
//   Measurement, TrendCapable       every one
//   SelectableUnits                 those with a units table
//   OrificeLike / Linear, Liquid    the input that it integrates; what it measures
//   ValveSource, ValveResults, ValveShownRate, ValveTurbine    what a valve takes from it as its flow source
//   LiftSource                      whether the plunger and the gas lift take its results
//   EnronMeter, EnronMeterType      served, reported by the Enron interface
constexpr u32 meterRun = mask({Measurement, TrendCapable});
constexpr u32 valveSource = mask({ValveSource, ValveResults});
constexpr u32 enron = mask({EnronMeter, EnronMeterType});

// clang-format off
constexpr TypeFamilies families[] = {
    {AppType::System, 0},
    {AppType::Io, mask({ModuleIo, IoInputs, DeviceService})},
    {AppType::Display, mask({DeviceService})},
    {AppType::Communications, mask({Communication, DeviceService})},
    {AppType::DpRun4, meterRun | mask({OrificeLike, LiftSource}) | valveSource | enron},
    {AppType::LinearRun5, meterRun | mask({Linear, LiftSource, ValveTurbine}) | valveSource | enron},
    {AppType::LiquidRun6, meterRun | mask({OrificeLike, Liquid}) | enron},
    {AppType::Trend, mask({TrendCapable, DeviceService})},
    {AppType::Alarms, mask({Alarm, DeviceService})},
    {AppType::Valve, mask({ValveControl})},
    {AppType::HoldingRegisters, mask({DeviceService})},
    {AppType::ThermsMaster, mask({Communication})},
    {AppType::Transmitters, mask({Communication, TransmitterInputs, IoInputs})},
    {AppType::Iec, 0},
    {AppType::ThermsSlave, mask({Communication})},
    {AppType::TankGauge, mask({Communication})},
    {AppType::Pump, mask({Communication})},
    {AppType::Operations, mask({DeviceService})},
    {AppType::HostInterface, 0},
    {AppType::OrificeRun, meterRun | mask({SelectableUnits, OrificeLike, LiftSource, ValveShownRate}) | valveSource | enron},
    {AppType::LinearRun, meterRun | mask({SelectableUnits, Linear, LiftSource, ValveShownRate, ValveTurbine}) | valveSource | enron},
    {AppType::LinearRun22, meterRun | mask({Linear})},
    {AppType::DpRun23, meterRun | mask({OrificeLike}) | valveSource | enron},
    {AppType::LinearRun24, meterRun | mask({Linear}) | enron},
    {AppType::UnitsConversion, 0},
    {AppType::DpRun27, meterRun | mask({OrificeLike, LiftSource}) | enron},
    {AppType::LinearRun28, meterRun | mask({Linear, LiftSource}) | enron},
    {AppType::SuLinearRun30, meterRun | mask({SelectableUnits, Linear}) | enron},
    {AppType::SuDpRun31, meterRun | mask({SelectableUnits, OrificeLike, LiftSource}) | enron},
    {AppType::PulseAccumulator, 0},
    {AppType::SuDpRun33, meterRun | mask({SelectableUnits, OrificeLike, LiftSource}) | enron},
    {AppType::SuLinearRun34, meterRun | mask({SelectableUnits, Linear, LiftSource}) | enron},
    {AppType::SuLinearRun35, meterRun | mask({SelectableUnits, Linear, LiftSource}) | enron},
    {AppType::ValveControl36, mask({ValveControl})},
    {AppType::OilTransfer, 0},
    {AppType::Type41, mask({Alarm, TrendCapable})},
    {AppType::LinkedApp42, mask({Communication})},
    {AppType::Communication47, mask({Communication})},
    {AppType::AnalysisTrend, mask({TrendCapable, DeviceService})},
    {AppType::SuMeter50, mask({SelectableUnits, EnronMeterType})},
    {AppType::ConeRun, meterRun | mask({SelectableUnits, OrificeLike}) | valveSource | enron},
    {AppType::Meter54, mask({EnronMeterType})},
    {AppType::CoriolisRun, meterRun | mask({SelectableUnits, Linear, ValveSource}) | enron},
    {AppType::Plunger56, mask({PlungerLift})},
    {AppType::TransmitterInputs57, mask({Communication, TransmitterInputs})},
    {AppType::CoriolisInterface, mask({Communication})},
    {AppType::Shutdown, 0},
    {AppType::Communication60, mask({Communication})},
    {AppType::KroClient, mask({Communication})},
    {AppType::PadController, mask({DeviceService})},
    {AppType::Pid, 0},
    {AppType::Plunger, mask({PlungerLift})},
    {AppType::IpMultiplexer, 0},
    {AppType::GasLift, 0},
    {AppType::Nist14GasRun, meterRun | mask({SelectableUnits, OrificeLike, LiftSource, ValveShownRate}) | valveSource | enron},
    {AppType::Nist14LiquidRun, meterRun | mask({SelectableUnits, OrificeLike, Liquid, LiftSource, ValveShownRate}) | valveSource | enron},
    {AppType::WedgeRun, meterRun | mask({SelectableUnits, OrificeLike, LiftSource}) | valveSource | enron},
    {AppType::Web, mask({DeviceService})},
    {AppType::TransmitterInputs98, mask({Communication, TransmitterInputs})},
    {AppType::Communication99, mask({Communication})},
    {AppType::RemoteIo100, mask({ModuleIo, IoInputs})},
    {AppType::EnronInterface, mask({Communication})},
    {AppType::NozzleRun, meterRun | mask({SelectableUnits, OrificeLike, ValveSource})},
    {AppType::LiquidRun, meterRun | mask({SelectableUnits, Linear, Liquid}) | valveSource},
    {AppType::Facility, mask({DeviceService})},
};
// clang-format on

constexpr bool inCodeOrder()
{
    for (size_t i = 1; i < std::size(families); ++i)
        if (families[i - 1].type >= families[i].type)
            return false;
    return true;
}
static_assert(inCodeOrder());

constexpr auto knownTypes = [] {
    std::array<AppType, std::size(families)> types{};
    for (size_t i = 0; i < types.size(); ++i)
        types[i] = families[i].type;
    return types;
}();

/// The categories of every type code, 0 for those that have none: the apps of a site are looked over often.
constexpr auto categoriesOfType = [] {
    std::array<u32, 256> categories{};
    for (const TypeFamilies& row : families)
        categories[static_cast<u8>(row.type)] = row.categories;
    return categories;
}();

} // namespace

bool isInCategory(AppType type, AppCategory category)
{
    return (categoriesOfType[static_cast<u8>(type)] & mask({category})) != 0;
}

u8 enronMeterFamily(AppType type)
{
    constexpr u8 notServed = 0, differential = 1, liquid = 2, linear = 3;
    if (!isInCategory(type, EnronMeter))
        return notServed;
    if (isInCategory(type, Liquid))
        return liquid;
    return isInCategory(type, Linear) ? linear : differential;
}

std::span<const AppType> knownAppTypes()
{
    return knownTypes;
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

const AppSetupRow& appSetupRow(AppType type)
{
    static constexpr auto rows = [] {
        std::array<AppSetupRow, 256> byCode{};
        for (size_t code = 0; code < byCode.size(); ++code)
            byCode[code].type = static_cast<AppType>(code);
        for (const AppSetupRow& row : setupRows)
            byCode[static_cast<u8>(row.type)] = row;
        return byCode;
    }();
    return rows[static_cast<u8>(type)];
}

std::string_view getAppTypeName(AppType type)
{
    if (type == AppType::None)
        return "Spare";
    const AppTypeRow* const row = findAppTypeRow(type);
    return row ? row->name : "Unknown";
}

} // namespace qd
