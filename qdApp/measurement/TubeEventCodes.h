#pragma once

#include "platform/Bytes.h"

namespace qd {

/// What an event record tells. A meter class may name further codes with `TubeEvent{n}`.
enum class TubeEvent : u16 {
    None = 0,
    ClockSet = 1,
    ContractHour = 5,
    StreamIdentifier = 8,
    FixedAnalysisOnError = 9,
    VolumeReset = 10,
    WakeUp = 11,
    Sleep = 12,
    WatchdogRestart = 13,
    VolumeRollover = 14,
    AttachedToStream = 16,
    FixedPressure = 49,
    Marker = 50, ///< a site code, or one of the negative values of `EventMarker`
    AccumulatedVolume = 51,
    AccumulatedUncorrectedVolume = 57,
    UncorrectedVolumeRollover = 59,
    Fb = 60,
    OrificeDiameter = 61,
    PipeDiameter = 62,
    RelativeDensity = 63,
    CarbonDioxide = 68,
    Nitrogen = 69,
    PressureCalLow = 70,
    PressureCalMid = 71,
    PressureCalHigh = 72,
    DpCalLow = 73,
    DpCalMid = 74,
    DpCalHigh = 75,
    DpZeroCutoff = 76,
    BaseTemperature = 77,
    BasePressure = 78,
    FixedTemperature = 79,
    TemperatureBias = 80,
    Viscosity = 81,
    SpecificHeatRatio = 82,
    FixedFt = 83,
    FixedFp = 84,
    HeatingValue = 85,
    PressureCheck = 86,
    DpCheck = 87,
    FlowPeriod = 98,
    Faux = 100,
    KFactor = 101,
    FirstAnalysis = 102,
    FpvMethod = 108,
    CalcMethod = 111,
    FixedCd = 112,
    PipeReferenceTemperature = 113,
    OrificeReferenceTemperature = 114,
    AirCompressibility = 115,
    SoftwareRevision = 116,
    CalcPeriod = 117,
    LogPeriod = 118,
    HydrogenSulphide = 119,
    Water = 120,
    Helium = 121,
    Methane = 122,
    Ethane = 123,
    Propane = 124,
    NormalButane = 125,
    IsoButane = 126,
    NormalPentane = 127,
    IsoPentane = 128,
    Hexane = 129,
    Heptane = 130,
    Octane = 131,
    Nonane = 132,
    Decane = 133,
    Oxygen = 134,
    CarbonMonoxide = 135,
    OrificeExpansion = 136,
    PipeExpansion = 137,
    BarometricPressure = 138,
    ExtendedCharacterization = 142,
    Argon = 144,
    Hydrogen = 145,
    EventsCollected = 148,
    PressureCalMidLow = 153,
    PressureCalMidHigh = 154,
    DpCalMidLow = 155,
    DpCalMidHigh = 156,
    LogReset = 162,
    SquareRootAverages = 164,
    HoldAnalogValues = 165,
    EventCapacity = 166,
    DailyCapacity = 167,
    LogCapacity = 168,
    UseFixedWaterContent = 172,
    FixedWaterContent = 173,
    WaterContentBias = 174,
    MeterFactorSelect = 175, ///< a change resets the volume
    AnalysisPeriod = 189,
    HeatingValueBasis = 197,
    KFactorTableStamp = 198,
    KFactorPointCount = 199,
    FirstTableKFactor = 200, ///< a code for each of the 11 points, like the next
    FirstTableFrequency = 211,
    FixedDp = 249,
    TablePoints = 300, ///< the length of a coefficient table, at most 16
    PressureInput = 341,
    DpInput = 342,
    TemperatureInput = 343,
    NoFlowInput = 344,
    ContactRegister = 345,
    PulseInput = 346,
    NoFlowAction = 347,
    GaugeDevice = 349,
    TemperatureCalLow = 350,
    TemperatureCalMidLow = 351,
    TemperatureCalMid = 352,
    TemperatureCalMidHigh = 353,
    TemperatureCalHigh = 354,
    TemperatureCheck = 355,
    PulsesFirst = 356,
    KFactorTableSpare = 357,
    KFactorTableEnabled = 358,
    KFactorTest = 359,
    LogGaugePressure = 360,
    DpCheckUnderPressure = 365,
    TemperatureZero = 366,
    PulseCheck = 367,
    MeterFactorUnits = 374,
    AnalysisTotal = 420, ///< the composition in use, in mol %, outside 98 to 102 % or back
    UnitsRow = 421,      ///< old and new value: the row, its unit code and its flags (u16)
    FixedPressureOnError = 600,
    FixedDpOnError = 601,
    StreamSource = 607,
    FixedTemperatureOnError = 643,
    PressureHighErrorLimit = 644,
    PressureLowErrorLimit = 645,
    DpHighErrorLimit = 646,
    DpLowErrorLimit = 647,
    TemperatureHighErrorLimit = 648,
    TemperatureLowErrorLimit = 649,
    ColdStart = 650,
    Stopped = 651,
    RunningAgain = 652,
    TestDays = 666,
    TestLog = 667,
    FbCalculation = 672,
    DpCalMode = 673,
    PressureCalMode = 674,
    TemperatureCalMode = 680,
    PressureBias = 707,
    DpBias = 708,
    DensityInput = 709,
    CommandedRestart = 721,
    PowerFailureRestart = 722,
    BaseDensitySource = 723,
    FlowingDensitySource = 724,
    UserBaseDensity = 725,
    UserFlowingDensity = 726,
    GasFactorSetting = 727,
    DpBaseValue = 728,
    PressureBaseValue = 729,
    TemperatureBaseValue = 730,
    DpOverRange = 731,       ///< old: the top of the calibrated span; new: the reading, above it or back within it
    PressureOverRange = 732, ///< the same

    /// A code above this one is never recorded: it stands for a byte whose bits have an event each.
    FlagRegisters = 1000,
    StaticFactors = 1041,
    Factors1985 = 1042,
    MeterOptions = 1043,
    ContactTrips = 1044,
    LinearFactors = 1051,
    LinearOptions = 1052,
    LinearContactTrips = 1053,
    Options1992 = 1101,
    Factors1992 = 1102,
};

/// The values of `TubeEvent::Marker` that the run records itself.
namespace EventMarker {
constexpr float dpZeroed = -1;
constexpr float pressureZeroed = -2;
constexpr float databaseCollected = -3; ///< copied to the local database
constexpr float inputsHeld = -99;
constexpr float inputsLive = -100;
} // namespace EventMarker

/// How an interface app reads the two values of an event record.
enum class EventValueKind : u8 {
    Unknown = 0,
    Byte = 1, ///< a flag bit or a byte setting
    RevisionCode = 2,
    Integer = 3,
    Word = 4,
    Float = 5,
    NoValue = 6,
    CalibrationCheck = 7,
};

struct TubeEventCodeRow {
    u8 registerId; ///< of a flag bit: its byte's code less 1000
    EventValueKind kind;
    u8 mask; ///< of a flag bit
};

struct TubeEventCodeTable {
    static constexpr u16 size = 162;

    /// All zero for a code beyond the table.
    static TubeEventCodeRow row(TubeEvent code);
};

} // namespace qd
