#pragma once

#include "platform/Bytes.h"

/// \file
/// The selections, option bits and status bits of a meter run. Where the linear meters give a bit another meaning than
/// the differential-pressure meters, it has both names.

namespace qd {

/// The calculation-type byte of a run's settings, which hosts read before the method.
enum class MeterKind : u8 { Orifice = 0, Linear = 1, Cone = 4, Wedge = 5, Nozzle = 6, Other = 7, Coriolis = 8 };

/// Register 0.9.
enum class CalcMethod : u8 {
    None = 0,
    Aga3_1985 = 1,
    Aga3_1992 = 2,
    Aga7 = 4,
    ApiLiquid = 6,
    Aga3_2012 = 9,
    Iso5167 = 10,
    Wedge = 12,
    Nist14Gas = 16,
    Nist14Liquid = 17,
    Nist14Gas2012 = 18,
};

/// True for the methods that take the expansion factor of AGA Report No. 3 (2012).
constexpr bool is2012Method(CalcMethod method)
{
    return method == CalcMethod::Aga3_2012 || method == CalcMethod::Nist14Gas2012;
}

/// Register 0.12: the compressibility method.
enum class FpvMethod : u8 {
    Nx19Fixed = 0,
    Nx19Auto = 1,
    Nx19Gcn = 2,
    Nx19Gcnm = 3,
    Aga8GrossByHeatingValue = 9,
    Aga8Gross = 11,
    Aga8Detail = 12,
    Iso12213Detail = 14,
    Nist14 = 15,
    Sgerg88 = 16,
};

/// Register 0.10.
enum class UnitSystem : u8 { Us = 0, InchPound = 1, Metric = 2, Si = 3 };

/// Registers 0.74 and 0.75. Only the flowing density can be live.
enum class DensitySource : u8 { RelativeDensity = 0, Aga8Detail = 1, User = 2, Live = 3 };

/// Register 0.49: what the no-flow input means. The last two only show the state and leave the flow alone.
enum class NoFlowAction : u8 { OnClosedContact = 0x01, OnOpenContact = 0x02, ShowClosed = 0x04, ShowOpen = 0x08 };

/// Register 0.42, as the differential-pressure meters read it. VolumeUnitLabels.h has the linear meters' fields.
enum class RateUnitOption : u8 { PerDay = 0x01, Thousands = 0x02 };

/// Registers 0.13, 0.55, 0.68 and 0.69, and the meter's 6.6.
enum class TubeOption : u8 {
    SquareRootAverages = 0x01,
    GaugePressure = 0x02,
    PulsesPerVolume = 0x08, ///< the K factor divides the pulses
    FixedDpOnError = 0x10,
    FixedPressureOnError = 0x20,
    FixedTemperatureOnError = 0x40,
};

/// The meter's register 6.0.
enum class StaticFactor : u8 {
    UseFpb = 0x01,
    UseFtb = 0x02,
    UseFg = 0x04,
    UseFb = 0x08,
    UseFaux = 0x10,
    UpstreamTap = 0x20,
    Written = 0x40, ///< set by every write

    LinearUseFpc = 0x01,
    LinearUseFtc = 0x02,
    LinearUseFs = 0x04,
    LinearUseFaux = 0x08,
};

/// Register 0.6: the factors of AGA Report No. 3 (1985) that follow the flowing conditions.
enum class Factor1985 : u8 {
    UseFtf = 0x01,
    UseY = 0x02,
    UseFr = 0x04,
    UseFa = 0x08,
    UseFpv = 0x10,
    UseFw = 0x20,
    PipeTaps = 0x40,
    Written = 0x80, ///< set by every write
};

/// The meter's register 6.1.
enum class MeterOption : u8 {
    RtdInstalled = 0x01,
    UseLiveTemperature = 0x02,
    AutoStart = 0x04,
    CheckSecurity = 0x08,
    MonelPlate = 0x10,
    AttachedToStream = 0x20,
    FixedAnalysisOnError = 0x40,
    PressurePresent = 0x80,

    LinearUseLivePressure = 0x10,
};

/// Register 0.7.
enum class Option1992 : u8 { UseCalculatedCd = 0x08, UseFaux = 0x10, UpstreamTap = 0x20 };

/// Register 0.8.
enum class Factor1992 : u8 { UseY = 0x02, UseFpv = 0x10, UseFw = 0x20 };

/// Registers 0.16 to 0.38: where an item of the gas analysis comes from. No bit means the fixed value.
enum class ItemSource : u8 { Analyser = 0x01, Protocol = 0x02, FixedOnError = 0x10 };

/// Registers 1.10 and 1.11. The trip bits also make up a contact's trip condition.
enum class ContactOption : u32 {
    TripOnLowCharge = 0x0001,
    TripOnMeterLow = 0x0002,
    TripOnMeterHigh = 0x0004,
    TripOnPressureLow = 0x0008,
    TripOnPressureHigh = 0x0010,
    TripOnRemote = 0x0020,
    AutoReopen = 0x0040,
    VolumeSetPoint = 0x0080,
    TripOnTemperatureLow = 0x0100,
    TripOnTemperatureHigh = 0x0200,
    TripOnRateLow = 0x0400,
    TripOnRateHigh = 0x0800,
    Inverted = 0x4000,
};

/// The status word of an input (registers 1.19 to 1.22) and of the flow rate (1.23).
enum class InputStatus : u16 {
    BelowLowLimit = 0x0001,
    AboveHighLimit = 0x0002,
    Failed = 0x0004,
    Zero = 0x0008, ///< not above 0 or below the cut-off; of a rate: no flow
    BackFlow = 0x0010,
    OverRange = 0x0020, ///< above the top of its transmitter's calibrated span
    Valid = 0x4000,
    Gauge = 0x8000,
};

/// Register 0.4: the inputs that failed, or were replaced, in this second.
enum class InputFault : u8 { Meter = 0x20, Pressure = 0x40, Temperature = 0x80 };

/// The alarm word of a second, which the periods and the records collect. "Meter" is the primary quantity:
/// differential pressure or uncorrected volume.
enum class TubeAlarm : u32 {
    CalculationError = 0x00001,
    Nx19Gcnm = 0x00002,
    AnalysisError = 0x00004,
    ExternalPower = 0x00008,
    LowCharge = 0x00010,
    MeterFault = 0x00020,
    PressureFault = 0x00040,
    TemperatureFault = 0x00080,
    ContactTripped = 0x00100,
    RemoteSense = 0x00200, ///< the no-flow input reports no flow
    BackFlow = 0x00400,
    NoFlow = 0x00800,
    MeterLow = 0x01000,
    MeterHigh = 0x02000,
    PressureLow = 0x04000,
    PressureHigh = 0x08000,
    TemperatureLow = 0x10000,
    TemperatureHigh = 0x20000,
    RateLow = 0x40000,
    RateHigh = 0x80000,
    /// Of differential runs alone: in a linear record from another device the bit has a meaning of its own.
    AnalysisTotal = 0x100000,

    OfCalculation = 0x00007, ///< those that the end of a calculation period raises
    InputFaults = 0x000E0,
    Limits = 0xFF000,
    LiveDuringHold = 0x00318, ///< those that go on changing while the analog values are held
};

/// The status word of `TubeCalcState`.
enum class CalcStateBit : u16 { Error = 0x001, Nx19Gcnm = 0x002, BaseCompressibilityError = 0x100 };

/// Register 0.63.
enum class DebugOption : u8 {
    SkipLogRecords = 0x01,
    SkipDailyRecords = 0x02,
    SkipConfig = 0x04,
    SkipData = 0x08,
    SaveEveryPass = 0x10,
};

enum class SleepHold : u8 { Measuring = 0, Entering = 1, Held = 2 };

/// The inputs of a run, numbered as the tests of their sources number them.
enum class TubeInput : u8 { Primary = 0, Pressure = 1, Temperature = 2 };

} // namespace qd
