#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The transmitter app's registers, for the apps, the web and the pages that use them, and for the app's own requests.
/// An array of the devices has an element for each of the eight, or three for each: differential pressure, static
/// pressure and temperature. A header alone: there is nothing to link.

namespace qd {

namespace JmtArray {
enum : u8 {
    successCount = 117,
    failureCount = 118,
    overrunCount = 119,
    hostPortName = 120,
    rangeCheck = 121,
    rangeLimit = 122, ///< f32, three a device
    modeWriteDue = 123,
    modeReadDue = 124,
    modeWord = 125,
    modeReadBack = 126,
    modeWriteStatus = 127,
    modeReadStatus = 128,
    lastResponse = 129,     ///< ms
    longestResponse = 130,  ///< ms
    shortestResponse = 131, ///< ms
    averageResponse = 132,  ///< ms
    tagWords = 133,
    identity = 134,
    identityBytes = 135,
    statusWord = 136,
    configurationReadAt = 137,
    sensorLimits = 138,
    setValuesRead = 139,
    groupStatus = 140,
    extraValues = 141,
    tag = 142,
    ranges = 143,
    secondRanges = 144,
    setValues = 145,
    rangesToSend = 146,
    commandStatus = 147,
    addressBeforeChange = 148,
    baudCode = 149,
    setting504 = 150,
    commandsToSend = 151,
    discard = 152,
    unitCodes = 153,
    resetStatistics = 156,
    calibrations = 199, ///< record, a whole calibration, three a device
    address = 200,
    valueRegister = 201,
    polling = 202,
    isPolled = 203,
    rawValues = 204,
    values = 205, ///< StatusFloat, three a device, then the calibration fields
    pollStatus = 206,
    gaugePressure = 207,
    usUnits = 208,
    calibrationFields = 209, ///< f32, 16 a value
    calibrationPoints = 210,
    segments = 211,
    calibrationState = 212, ///< u16, three a device
    modelCode = 213,
    displayEnabled = 215,
    displayRefreshDue = 216,
    displayHold = 217, ///< u8, three a device
    displayText = 218,
    displayItems = 219,
    firstDisplayItem = 220, ///< four arrays a device: seconds, left field, right field, format
    unusedValueUnits = 252,
    valueUnits = 253, ///< u8, three a device
    nextRequest = 254,
    allDevices = 255,
};
} // namespace JmtArray

namespace TransmitterRegister {

constexpr AppRegister dp{205, 0};                 ///< StatusFloat, of the first device; `next(3 * d)` for device d
constexpr AppRegister staticPressure{205, 1};     ///< StatusFloat, the same
constexpr AppRegister temperature{205, 2};        ///< StatusFloat, the same
constexpr AppRegister calibrationField{209, 0};   ///< f32, the first of the first value's 16
constexpr AppRegister holdsDisplay{217, 0};       ///< u8, of the first device's first entry; 3 a device
constexpr AppRegister valueUnits{253, 0};         ///< u8, of the first device's first value
constexpr AppRegister units{252, 0};              ///< u8, the unit code of the first value, as `valueUnits` set it
constexpr AppRegister gaugePressure{207, 0};      ///< u8, of the first device: not 0 when its static pressure is gauge
constexpr AppRegister pollStatus{206, 0};         ///< u8, of the first device: 0 good, 255 no reply, else the exception
constexpr AppRegister deviceCount{255, 0};        ///< u8, 0 to 8
constexpr AppRegister deviceName{214, 0};         ///< text, of the first device; `next(d)` for device d
constexpr AppRegister allModels{255, 1};          ///< u8, sets the model of every device
constexpr AppRegister allBaudCodesBefore{255, 4}; ///< u8, the baud code of every device before a change
constexpr AppRegister allBaudCodes{255, 5};       ///< u8, sets the baud code of every device
constexpr AppRegister allCommandStatus{255, 7};   ///< u8, the status of the last command, for every device
constexpr AppRegister allCommands{255, 8};        ///< u8, commands for every device

} // namespace TransmitterRegister

} // namespace qd
