/*
 * Provides the units table that an app starts from when its units file cannot be read. The table
 * is computed by the compiler: the listed rows come first, and the remaining ones are filled with
 * spare rows of no class. A row's number is its identity, as apps and hosts refer to a quantity's
 * units by it. `LoadUnitsFile` copies the table into the app and saves it, so later edits never
 * touch the defaults.
 */
#include "units/Units.h"

namespace qd {

namespace {

using enum UnitClass;
using namespace UnitCode;
using namespace UnitFlag;

// The first argument repeats the row's position, and the table is filled by position, so both must
// agree: a row inserted in the middle would shift the meaning of all that follow. Rows with equal
// units, such as 2, 4, 35, 55 and 65 in psi, remain separate because each can be changed alone.
// Flags combine scale and time: row 20 is thousands of cubic feet per day.
constexpr UnitsRow usedRows[] = {
    makeUnitsRow(0, None, internal),
    makeUnitsRow(1, Dimensional, inch),
    makeUnitsRow(2, Pressure, psi),
    makeUnitsRow(3, Pressure, inH2O),
    makeUnitsRow(4, Pressure, psi),
    makeUnitsRow(5, Temperature, degF),
    makeUnitsRow(6, Expansion, perDegF),
    makeUnitsRow(7, Viscosity, centipoise),
    makeUnitsRow(8, Density, kgPerM3),
    makeUnitsRow(9, HeatingValueVolume, btuPerScf),
    makeUnitsRow(10, HeatingValueMass, btuPerLbm),
    makeUnitsRow(11, Mass, lbm),
    makeUnitsRow(12, Mass, usTon),
    makeUnitsRow(13, Mass, usTon),
    makeUnitsRow(14, Mass, lbm, perHour),
    makeUnitsRow(15, Mass, usTon, perDay),
    makeUnitsRow(16, Volume, cubicFoot, ones),
    makeUnitsRow(17, Volume, cubicFoot, thousands),
    makeUnitsRow(18, Volume, cubicFoot, thousands),
    makeUnitsRow(19, Volume, cubicFoot, ones | perHour),
    makeUnitsRow(20, Volume, cubicFoot, thousands | perDay),
    makeUnitsRow(21, UncorrectedVolume, cubicFoot, ones),
    makeUnitsRow(22, UncorrectedVolume, cubicFoot, thousands),
    makeUnitsRow(23, UncorrectedVolume, cubicFoot, thousands),
    makeUnitsRow(24, UncorrectedVolume, cubicFoot, ones | perHour),
    makeUnitsRow(25, UncorrectedVolume, cubicFoot, thousands | perDay),
    makeUnitsRow(26, Energy, btu),
    makeUnitsRow(27, Energy, mBtu),
    makeUnitsRow(28, Energy, mBtu),
    makeUnitsRow(29, Energy, mBtu, perHour),
    makeUnitsRow(30, Energy, mBtu, perDay),
    makeUnitsRow(31, Percent, internal),
    makeUnitsRow(32, MolePercent, internal),
    makeUnitsRow(33, UncorrectedVolume, cubicFoot, ones | perHour),
    makeUnitsRow(34, Velocity, metreOfVelocity, ones | perSecond),
    makeUnitsRow(35, Pressure, psi),
    makeUnitsRow(36, Temperature, degF),
    makeUnitsRow(37, Temperature, degF),
    makeUnitsRow(38, DateTime, dayMonthYear),
    makeUnitsRow(39, LcpIntegral, usIntegral),
    makeUnitsRow(40, LcpFip, usFip),
    makeUnitsRow(41, Volts, volt),
    makeUnitsRow(42, Pulses, internal),
    makeUnitsRow(43, UncorrectedVolume, cubicFoot, ones),
    makeUnitsRow(44, Temperature, degF),
    makeUnitsRow(45, Volts, millivolt),
    makeUnitsRow(46, Decibel, internal),
    makeUnitsRow(47, ElapsedTime, internal),
    makeUnitsRow(48, Density, lbmPerMmscf),
    makeUnitsRow(49, Current, milliamp),
    makeUnitsRow(50, None, internal),
    makeUnitsRow(51, UncorrectedVolume, cubicFoot, ones | perPulse),
    makeUnitsRow(52, UncorrectedVolume, cubicFoot, ones | perPulse),
    makeUnitsRow(53, Hertz, internal, ones),
    makeUnitsRow(54, GagePressure, psi, gauge),
    makeUnitsRow(55, Pressure, psi),
    makeUnitsRow(56, Pressure, inH2O),
    makeUnitsRow(57, Temperature, degF),
    makeUnitsRow(58, UncorrectedVolume, cubicFoot, ones | perPulse),
    makeUnitsRow(59, Volume, cubicFoot, thousands),
    makeUnitsRow(60, Mass, usTon),
    makeUnitsRow(61, Energy, mmBtu),
    makeUnitsRow(62, Volume, cubicFoot, thousands),
    makeUnitsRow(63, Volume, cubicFoot, thousands),
    makeUnitsRow(64, LiquidDropout, usGalPerMcf),
    makeUnitsRow(65, Pressure, psi),
    makeUnitsRow(66, Temperature, degF),
    makeUnitsRow(67, LiquidDropout, usGalPerMcf),
    makeUnitsRow(68, HeatingValueVolume, btuPerScf),
    makeUnitsRow(69, HeatingValueMass, btuPerLbm),
    makeUnitsRow(70, InputDensity, kgPerM3),
    makeUnitsRow(71, OutputDensity, kgPerM3),
};

} // namespace

// `constinit` makes the build fail if this ever needed code at startup, so static objects
// elsewhere can rely on it whatever their order.
constinit const UnitsTable DefaultUnitsTable = [] {
    UnitsTable table{};
    // The counter is a u8, so the table may have 255 rows at most; at 256 it would wrap to 0 and
    // never finish. Row 72 is the first past the list and becomes a spare that still carries its
    // own number.
    for (u8 row = 0; row < table.size(); ++row)
        table[row] = row < std::size(usedRows) ? usedRows[row] : makeUnitsRow(row, None, internal, spare);
    return table;
}();

} // namespace qd
