#pragma once

#include "platform/Bytes.h"

#include <span>
#include <string>

namespace qd {

/// The code that selects an app's class. It is stored in the app table and heads the app's files. The codes of the
/// product family's other programs are here too: this program builds no class for them, but an app table or a
/// peer may name them, and the families below count them.
enum class AppType : u8 {
    System = 0,
    Io = 1,
    Display = 2,
    Communications = 3,
    DpRun4 = 4,     ///< a differential meter run of another program
    LinearRun5 = 5, ///< a linear meter run of another program, in fixed units
    LiquidRun6 = 6, ///< a liquid meter run of another program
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
    LinearRun22 = 22,
    DpRun23 = 23, ///< a cone-like run: no method change, its DP check in 6.10
    LinearRun24 = 24,
    UnitsConversion = 26,
    DpRun27 = 27,
    LinearRun28 = 28,
    SuLinearRun30 = 30,
    SuDpRun31 = 31,
    PulseAccumulator = 32,
    SuDpRun33 = 33,
    SuLinearRun34 = 34,
    SuLinearRun35 = 35,
    ValveControl36 = 36,
    OilTransfer = 37,
    Type41 = 41,      ///< an analyser, told of alarms when a table names it
    LinkedApp42 = 42, ///< a communication app whose text 253.4 the system app shows
    Communication47 = 47,
    AnalysisTrend = 49,
    SuMeter50 = 50, ///< in selectable units, but not a measurement app
    ConeRun = 53,
    Meter54 = 54, ///< a meter type that the Enron interface reports, and nothing else knows
    CoriolisRun = 55,
    Plunger56 = 56, ///< the plunger lift in fixed units
    TransmitterInputs57 = 57,
    CoriolisInterface = 58,
    Shutdown = 59,
    Communication60 = 60,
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
    TransmitterInputs98 = 98,
    Communication99 = 99,
    RemoteIo100 = 100, ///< the older I/O app, which holds modules and keeps point parameters in array 102
    EnronInterface = 105,
    NozzleRun = 106,
    LiquidRun = 107,
    Facility = 108,
    None = 255, ///< a spare slot
};

/// The groups that apps of other types look for. Each is a column of the type table in AppTypes.cpp.
enum class AppCategory : u8 {
    Measurement,   ///< meter runs, whichever program they belong to
    Communication, ///< communication and device interface apps
    Alarm,
    ValveControl,
    TrendCapable,    ///< keep trends: the trend apps and every meter run
    SelectableUnits, ///< meter runs with a units table
    OrificeLike,     ///< meter runs with a differential-pressure input: every one that is not linear
    Linear,          ///< meter runs with a pulse input
    Liquid,
    ModuleIo,          ///< I/O apps that hold modules
    TransmitterInputs, ///< transmitter interfaces, whose point parameters are in array 209
    IoInputs,          ///< apps whose inputs a meter run takes unconverted
    ValveSource,       ///< a valve's flow source; its pressure, temperature, accumulator and hold are taken
    ValveResults,      ///< a flow source whose DP, rate, factor and pressure average the valve takes too
    ValveShownRate,    ///< ... taking the rate as the run shows it rather than as stored
    ValveTurbine,      ///< a flow source that makes the valve report a turbine meter
    LiftSource,        ///< a meter run whose DP, rate, volumes and Z the plunger and the gas lift wire up
    EnronMeter,        ///< a meter run that the Enron interface serves
    EnronMeterType,    ///< a type that the Enron interface reports as its meter's type
    PlungerLift,       ///< the plunger lifts, in fixed or in selectable units
    DeviceService,     ///< the device's own services, which the facility model never places under a node
};

bool isInCategory(AppType type, AppCategory category);

inline bool hasSelectableUnits(AppType type)
{
    return isInCategory(type, AppCategory::SelectableUnits);
}

/// The Enron interface's family of a meter run: 1 differential, 2 liquid, 3 linear, 0 not served.
u8 enronMeterFamily(AppType type);

/// Every type code that the program knows, with or without a class, in code order.
std::span<const AppType> knownAppTypes();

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

/// What every app of a type sets up alike before it reads anything of its own, as `CqdBaseApp::SetUp` does it.
struct AppSetupRow {
    AppType type;
    u16 version; ///< heads the app's files
    /// "Io" for "\Io-1", "\Io-2" and so on, one for each app; one that begins with a backslash is the folder itself.
    /// Empty where the class chooses.
    std::string_view folder;
    /// Its settings: in its folder, unless the name begins with a backslash. Empty where the class names its files.
    std::string_view configFile;
    /// Of the thread that serves the app, 0 where the class names its threads' priorities.
    u8 threadPriority;
    /// A second app of the type fails at once.
    bool onlyOne;
    /// The start options that the app adopts when its record in the app table has none.
    std::string_view defaultOptions;
};

/// The row of a type that this program builds an app for; for any other, a row with the type alone.
const AppSetupRow& appSetupRow(AppType type);

} // namespace qd
