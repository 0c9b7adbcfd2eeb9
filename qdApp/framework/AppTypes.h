#pragma once

#include "platform/Bytes.h"

#include <string>

namespace qd {

/// The code that selects an app's class. It is stored in the app table and heads the app's files.
enum class AppType : u8 {
    System = 0,
    Io = 1,
    Display = 2,
    Communications = 3,
    Trend = 7,
    Alarms = 8,
    Valve = 9,
    HoldingRegisters = 10,
    ThermsMaster = 11,
    Transmitters = 12,
    Iec = 13,
    ThermsSlave = 14,
    TankGauge = 15,
    Pump = 16,
    Operations = 18,
    HostInterface = 19,
    OrificeRun = 20,
    LinearRun = 21,
    UnitsConversion = 26,
    PulseAccumulator = 32,
    OilTransfer = 37,
    Type41 = 41, ///< no class of this program, but told of alarms when a table names it
    AnalysisTrend = 49,
    ConeRun = 53,
    CoriolisRun = 55,
    CoriolisInterface = 58,
    Shutdown = 59,
    KroClient = 61,
    PadController = 62,
    Pid = 63,
    Plunger = 65,
    IpMultiplexer = 67,
    GasLift = 68,
    Nist14GasRun = 69,
    Nist14LiquidRun = 70,
    WedgeRun = 72,
    Web = 88,
    EnronInterface = 105,
    NozzleRun = 106,
    LiquidRun = 107,
    Facility = 108,
    None = 255, ///< a spare slot
};

enum class AppCategory { Measurement, Communication, Alarm, ValveControl, TrendCapable, SelectableUnits };

bool isInCategory(AppType type, AppCategory category);

inline bool hasSelectableUnits(AppType type)
{
    return isInCategory(type, AppCategory::SelectableUnits);
}

struct AppTypeRow {
    AppType type;
    std::string_view name;
    u32 partNumber;
    u8 revision;

    /// "7310020-005"
    std::string partNumberText() const;
};

/// The program's own part number, as the display and the installer know it.
constexpr std::string_view programPartNumber = "7310900-001";

/// Every type that the product knows, in the order in which hosts list them; hosts count the rows from 1.
std::span<const AppTypeRow> appTypeRows();
const AppTypeRow* findAppTypeRow(AppType type);

/// "Spare" for none, "Unknown" for a code without a row.
std::string_view getAppTypeName(AppType type);

} // namespace qd
