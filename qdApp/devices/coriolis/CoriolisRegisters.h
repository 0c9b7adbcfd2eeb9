#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The Coriolis interface's registers, for the meter runs, the web and the pages that use them. An array of the devices
/// has a run of registers for each device, as long as the comment says: `next(perDevice * d)` gives device d's, d
/// counted from 0. A header alone: there is nothing to link.

namespace qd {

namespace CoriolisArray {
enum : u8 {
    appWords = 100,       ///< u16: devices, status of the last request, a spare
    appCounters = 101,    ///< u32
    appFloats = 102,      ///< f32, a spare that is only written
    appText = 103,        ///< text
    reservedBytes = 104,  ///< u8, declared only
    reservedTexts = 105,  ///< text, declared only
    triggers = 106,       ///< u16, 52 a device
    deviceBytes = 107,    ///< u8, 4 a device
    deviceWords = 108,    ///< u16, 16 a device
    deviceCounters = 109, ///< u32, 10 a device
    deviceValues = 110,   ///< f32, 45 a device
    deviceName = 111,     ///< text, 1 a device
    commStatus = 112,     ///< u16, 1 a device
    unitTexts = 113,      ///< text, 6 a device
    nextRequest = 254,
};
} // namespace CoriolisArray

namespace CoriolisRegister {

constexpr AppRegister deviceCount{100, 0};      ///< u16, 0 to 255
constexpr AppRegister forwardRun{107, 0};       ///< u8, slot of the meter run of forward flow; 255 none
constexpr AppRegister reverseRun{107, 1};       ///< u8, slot of the meter run of reverse flow; 255 none
constexpr AppRegister stationAddress{107, 2};   ///< u8
constexpr AppRegister scanEnabled{107, 3};      ///< u8, 0 the device is not polled
constexpr AppRegister flowDirection{108, 0};    ///< u16, 0 forward, 1 reverse
constexpr AppRegister spareWord1{108, 1};       ///< u16
constexpr AppRegister spareWord2{108, 2};       ///< u16
constexpr AppRegister usUnits{108, 4};          ///< u16, 0 SI, else US
constexpr AppRegister useSerialLink{108, 5};    ///< u16, 0 the rates read 0
constexpr AppRegister deviceAlarms{108, 8};     ///< u16, the high half of the meter's status value
constexpr AppRegister diagnostics{108, 9};      ///< u16, the low half
constexpr AppRegister errorLimit{108, 13};      ///< u16, failures in a row that mark the device failed
constexpr AppRegister fixedOnError{108, 14};    ///< u16, 1 the fixed rate on errors, else the last good one
constexpr AppRegister errorLimitMet{108, 15};   ///< u16, 1 while the consecutive errors reach the limit
constexpr AppRegister pollCounters{109, 0};     ///< u32, four: good, failed and late polls, and polls
constexpr AppRegister deviceStatus{109, 9};     ///< u32, bit 16 while the error limit is met
constexpr AppRegister massFlowRate{110, 0};     ///< f32, as the meter reports it, signed: lb/s in US units, kg/s in SI
constexpr AppRegister forwardMassFlow{110, 1};  ///< f32, kg/s
constexpr AppRegister reverseMassFlow{110, 2};  ///< f32, kg/s
constexpr AppRegister spareValue3{110, 3};      ///< f32
constexpr AppRegister spareValue4{110, 4};      ///< f32
constexpr AppRegister meterFactor{110, 5};      ///< f32
constexpr AppRegister dampingPeriod{110, 8};    ///< f32, of the mass flow
constexpr AppRegister flowCalFactor{110, 9};    ///< f32, FCF
constexpr AppRegister measuredDensity{110, 38}; ///< f32, lb/ft3 in US units, kg/m3 in SI
constexpr AppRegister meterStatus{110, 39};     ///< f32, the meter's status value
constexpr AppRegister pressureEffect{110, 41};  ///< f32
constexpr AppRegister calibrationPressure{110, 42}; ///< f32
constexpr AppRegister calibrationValues{110, 10};   ///< f32, 18 of them, from FT to the external temperature
constexpr AppRegister fixedMassFlowRate{110, 44};   ///< f32, in the meter's unit, used on communication errors
constexpr AppRegister commStatus{112, 0};           ///< u16, 0 good, 255 none yet or not scanned, else the error
constexpr AppRegister rateUnit{113, 0};             ///< text, of `massFlowRate`
constexpr AppRegister densityUnit{113, 1};          ///< text, of `measuredDensity`

constexpr unsigned triggersPerDevice = 52;
constexpr unsigned bytesPerDevice = 4;
constexpr unsigned wordsPerDevice = 16;
constexpr unsigned countersPerDevice = 10;
constexpr unsigned valuesPerDevice = 45;
constexpr unsigned unitTextsPerDevice = 6;

} // namespace CoriolisRegister

} // namespace qd
