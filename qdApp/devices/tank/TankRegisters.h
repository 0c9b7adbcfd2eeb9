#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The tank gauge app's registers, for the apps, the web and the pages that use them. An array of the tanks has an
/// element for each tank, or a run of them for each, as the comment says. A header alone: there is nothing to link.

namespace qd {

/// The arrays of the tank gauge app.
namespace TankArray {
enum : u8 {
    gauge = 100,            ///< u8: units code, number of levels and gauge address, 3 a tank
    bias = 101,             ///< f32: of level 1 and level 2, 2 a tank
    errorCodes = 102,       ///< u16, 4 a tank
    readings = 103,         ///< f32: levels, temperature, volumes and room volume, 6 a tank
    readAt = 104,           ///< u32
    poll = 105,             ///< u8: poll byte, poll status and poll byte, 3 a tank
    readAtText = 106,       ///< text
    app = 107,              ///< u16: tanks, and whether a failed gauge holds its readings
    strapPointCount = 108,  ///< u8
    strapHeights = 109,     ///< f32, 10 a tank
    strapFactors = 110,     ///< f32, 10 a tank
    dutyCycle = 111,        ///< u32, s
    levelTexts = 112,       ///< text, 2 a tank
    textResolution = 113,   ///< u8
    contractDay = 114,      ///< f32: day volumes, their changes and the day before's, 6 a tank
    contractHour = 115,     ///< u8: contract hour and its state, 2 a tank
    name = 117,             ///< text
    capacity = 120,         ///< f32, a height
    temperatureUnits = 121, ///< u8
    capacityText = 122,     ///< text
    ullage = 123,           ///< f32, a height
    ullageText = 124,       ///< text
    maximumLevel = 125,     ///< f32
    pollFailure = 126,      ///< u8, write only
};
} // namespace TankArray

namespace TankRegister {

constexpr AppRegister gaugeAddress{100, 2}; ///< u8, of the first tank; 3 a tank
constexpr AppRegister errorCode{102, 0};    ///< u16, of the first tank: error code 1, then 2; 4 a tank
/// Level 1, level 2, temperature, volume 1, volume 2 and room volume of the first tank; 6 a tank.
constexpr AppRegister level{103, 0};        ///< f32
constexpr AppRegister volume{103, 3};       ///< f32, of the first tank's first product
constexpr AppRegister readAt{104, 0};       ///< u32, of the first tank: local seconds of its last reading
constexpr AppRegister readAtText{106, 0};   ///< text, the same as "12/29/26 06:10:00"
constexpr AppRegister pollStatus{105, 1};   ///< u8, of the first tank; 3 a tank
constexpr AppRegister tankCount{107, 0};    ///< u16
constexpr AppRegister holdReadings{107, 1}; ///< u16, not 0: a gauge that fails keeps its readings
constexpr AppRegister tankName{117, 0};     ///< text, of the first tank; the others follow it
constexpr AppRegister pollFailure{126, 0};  ///< u8, the same

/// Error code 1 of a tank whose gauge gave no reading that can be used, unless the gauge gave a code of its own. A
/// gauge's codes have four decimal digits.
constexpr u16 noReadingCode = 0xFFFF;

constexpr unsigned gaugeBytesPerTank = 3;
constexpr unsigned errorCodesPerTank = 4;
constexpr unsigned readingsPerTank = 6;
constexpr unsigned pollBytesPerTank = 3;

} // namespace TankRegister

/// The poll status of a tank, register 105.1 and the like.
enum class TankPollStatus : u8 {
    Success,
    CrcError,
    Invalid, ///< the gauge answered with values that no gauge can give
    Timeout,
};

} // namespace qd
