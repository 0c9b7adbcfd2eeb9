#pragma once

#include "framework/RegisterTypes.h"

/// \file
/// Names for the classes, codes and flags of units. Code 0 of a class is its internal unit.

namespace qd {

enum class UnitClass : u8 {
    None = 0,
    Dimensional = 1,
    Pressure = 2,
    Temperature = 3,
    Expansion = 4,
    Viscosity = 5,
    Density = 6,
    HeatingValueVolume = 7,
    HeatingValueMass = 8,
    Mass = 9,
    Volume = 10,
    Energy = 11,
    Percent = 12,
    MolePercent = 13,
    ElapsedTime = 16,
    DateTime = 17,
    Volts = 18,
    LcpIntegral = 19,
    LcpFip = 20,
    Pulses = 21,
    UncorrectedVolume = 23,
    Current = 24,
    Hertz = 25,
    GagePressure = 26,
    Velocity = 27,
    Decibel = 28,
    PreMultiplier = 30,
    PostMultiplier = 31,
    LiquidDropout = 32,
    InputDensity = 33,
    OutputDensity = 34,
};

/// The codes that the program itself needs; the unit table has them all.
namespace UnitCode {
constexpr u8 internal = 0;
constexpr u8 mm = 0, inch = 1, foot = 2, metre = 3;                           // Dimensional
constexpr u8 kPa = 0, inH2O = 1, mbar = 2, psi = 4, bar = 5, MPa = 8, Pa = 9; // Pressure, GagePressure
constexpr u8 degC = 0, degF = 1, degR = 2, kelvin = 3;                        // Temperature
constexpr u8 perDegC = 0, perDegF = 1;                                        // Expansion
constexpr u8 centipoise = 0, lbmPerFtS = 1;                                   // Viscosity
constexpr u8 kgPerM3 = 0, lbmPerFt3 = 1, gPerCm3 = 5, lbmPerMmscf = 8;        // the three classes of density
constexpr u8 apiGravity = 10, relativeDensity = 11;                           // InputDensity, OutputDensity
constexpr u8 mjPerM3 = 0, btuPerScf = 1;                                      // HeatingValueVolume
constexpr u8 mjPerKg = 0, btuPerLbm = 1;                                      // HeatingValueMass
constexpr u8 kg = 0, lbm = 2, usTon = 4;                                      // Mass
constexpr u8 cubicMetre = 0, cubicFoot = 1, barrel = 2, usGallon = 5;         // Volume, UncorrectedVolume
constexpr u8 MJ = 0, btu = 1, mBtu = 2, mmBtu = 3;                            // Energy
constexpr u8 metreOfVelocity = 0, footOfVelocity = 2;                         // Velocity
constexpr u8 dayMonthYear = 1;                                                // DateTime
constexpr u8 volt = 0, millivolt = 2;                                         // Volts
constexpr u8 milliamp = 1;                                                    // Current
constexpr u8 usIntegral = 1, usFip = 1;                                       // LcpIntegral, LcpFip
constexpr u8 litrePerM3 = 0, usGalPerMcf = 1;                                 // LiquidDropout
} // namespace UnitCode

/// The flags word of a unit: its prefix, its time base and how it relates to pulses.
namespace UnitFlag {
constexpr u16 none = 0;
constexpr u16 postMultiplier = 0x001F; ///< a code of UnitClass::PostMultiplier
constexpr u16 postMultiplierOn = 0x0020;
constexpr u16 perPulse = 0x0040;
constexpr u16 pulsesFirst = 0x0080;
constexpr u16 preMultiplier = 0x1F00; ///< a code of UnitClass::PreMultiplier
constexpr u16 preMultiplierOn = 0x2000;
constexpr u16 gauge = 0x4000;
constexpr u16 spare = 0x8000;
constexpr int preMultiplierShift = 8;

constexpr u16 perSecond = postMultiplierOn | 0;
constexpr u16 perMinute = postMultiplierOn | 1;
constexpr u16 perHour = postMultiplierOn | 2;
constexpr u16 perDay = postMultiplierOn | 3;
/// The empty prefix, switched on: a value so flagged is scaled to its target's prefix.
constexpr u16 ones = preMultiplierOn;
constexpr u16 thousands = preMultiplierOn | 4 << preMultiplierShift; ///< "M"
constexpr u16 millions = preMultiplierOn | 1 << preMultiplierShift;  ///< "MM"
} // namespace UnitFlag

/// The rows of an app's units table whose role is the same in every app.
namespace CommonUnitsRow {
constexpr u8 staticPressure = 2;
constexpr u8 differentialPressure = 3;
constexpr u8 temperature = 5;
constexpr u8 density = 8;
constexpr u8 heatingValueVolume = 9;
constexpr u8 heatingValueMass = 10;
} // namespace CommonUnitsRow

/// A unit within its class.
struct Unit {
    u8 code = UnitCode::internal;
    u16 flags = UnitFlag::none;

    constexpr bool operator==(const Unit&) const = default;
};

constexpr Unit unitOf(const UnitsRow& row)
{
    return {row.unitCode, row.flags};
}

constexpr UnitClass classOf(const UnitsRow& row)
{
    return static_cast<UnitClass>(row.unitClass);
}

constexpr UnitsRow makeUnitsRow(u8 row, UnitClass unitClass, u8 code, u16 flags = UnitFlag::none)
{
    return {.row = row, .unitClass = static_cast<u8>(unitClass), .unitCode = code, .flags = flags};
}

constexpr size_t unitsRowCount = 128;
using UnitsTable = std::array<UnitsRow, unitsRowCount>;

/// US units.
extern const UnitsTable DefaultUnitsTable;

} // namespace qd
