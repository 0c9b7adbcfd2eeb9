#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// Registers of the apps as a technician's documents name them, for tests. Written apart from the apps' published
/// headers (`<folder>/<App>Registers.h`), so that a test that sets up one app through this glossary and watches
/// another that names the register from its header fails when either number is wrong.

namespace qd::test::glossary {

/// Of every meter run.
namespace meterRun {
constexpr AppRegister holdInputs{0, 3};          ///< u8, not 0 while the run holds its inputs
constexpr AppRegister volumeUnits{0, 42};        ///< u8
constexpr AppRegister staticPressure{3, 0};      ///< f32
constexpr AppRegister temperature{3, 3};         ///< f32
constexpr AppRegister barometricPressure{3, 16}; ///< f32
constexpr AppRegister eventEntry{41, 0};         ///< record of 12 bytes: u16 code, u16 0, old and new value
} // namespace meterRun

/// Of the orifice runs that show their rate in their own units (types 20, 69 and 70).
namespace orificeRun {
constexpr AppRegister shownFlowRate{7, 19}; ///< f32, per hour
} // namespace orificeRun

/// Of the linear runs.
namespace linearRun {
constexpr AppRegister volumeToday{7, 7}; ///< f32
} // namespace linearRun

/// Of every valve control app.
namespace valveApp {
constexpr AppRegister featureWord{1, 0};           ///< u16
constexpr AppRegister modeWord{1, 2};              ///< u16
constexpr AppRegister analogEnable{0, 4};          ///< u8
constexpr AppRegister outputType{0, 14};           ///< u8, 3 an analog output through a register
constexpr AppRegister analogValveDelay{1, 17};     ///< u16
constexpr AppRegister analogOutputRegister{5, 17}; ///< address
} // namespace valveApp

/// Of every transmitter app.
namespace transmitters {
constexpr AppRegister values{205, 0};      ///< StatusFloat, three a device: DP, SP and temperature
constexpr AppRegister displayHold{217, 0}; ///< u8, three a device
constexpr AppRegister deviceCount{255, 0}; ///< u8
} // namespace transmitters

/// Of the system app, in slot 0.
namespace systemApp {
constexpr RegAddr stationId{0, 0, 4};              ///< text
constexpr RegAddr currentTime{0, 9, 0};            ///< u32, local seconds since 1970; a write sets the clock
constexpr RegAddr inputUnderCalibration{0, 13, 0}; ///< address
constexpr RegAddr securityFileTime{0, 9, 17};      ///< u32, of the security file last loaded
constexpr RegAddr eventRecord{0, 27, 0};           ///< record; a write posts an event
constexpr RegAddr allEvents{0, 28, 0};             ///< record, every event newest first, 425 bytes each
constexpr RegAddr lowBatteryCount{0, 7, 1};        ///< u8; not 0, every meter run holds its measurement
constexpr RegAddr sleepDisable{0, 7, 8};           ///< u8
constexpr RegAddr coldUpdate{0, 21, 0}; ///< u8; 1 saves every app's settings to cold storage, 3 while it runs
/// One an app, from that of slot 0: not 0 removes the app and creates it again, its directory from cold storage.
constexpr RegAddr restartApp{0, 20, 1}; ///< u32
} // namespace systemApp

/// Of every communications app.
namespace commApp {
constexpr AppRegister protocol{0, 6};         ///< u8
constexpr AppRegister uploadsUnderWay{0, 16}; ///< read by the alarm app after an acknowledgement
constexpr AppRegister portType{0, 22};        ///< u8, 6 for Bluetooth
constexpr AppRegister portSecurity{0, 37};    ///< u8, 0 off, 1 on, 2 by the security switch
constexpr AppRegister portName{3, 3};         ///< text, "COM1:"
constexpr AppRegister registerFormat{0, 12};  ///< u8, +64 numbered from 1
constexpr AppRegister replyTimeout{1, 0};     ///< u16, ms
constexpr AppRegister keyDelay{1, 1};         ///< u16, ms
} // namespace commApp

/// Of the alarm app.
namespace alarmApp {
constexpr AppRegister activeReports{127, 0};   ///< record, a 28-byte head and 97-byte reports
constexpr AppRegister activeHighCount{124, 2}; ///< u16, priority 200 and more
constexpr AppRegister activeMidCount{124, 3};  ///< u16, priority 100 to 199
} // namespace alarmApp

/// Of the on-board I/O app and the display app.
namespace ioApp {
constexpr AppRegister batteryVoltage{3, 5}; ///< f32
constexpr AppRegister chargerVoltage{3, 6}; ///< f32
} // namespace ioApp
namespace displayApp {
constexpr AppRegister heldInput{0, 4}; ///< u8, 0 when the Ethernet link goes down
} // namespace displayApp

/// Of every operations app: its holding arrays, whose cells stand for a site's inputs and outputs in tests.
namespace operationsApp {
constexpr AppRegister cells{200, 0};            ///< holding array n is array 200 + n, of the type that cellType sets
constexpr AppRegister cellType{242, 0};         ///< u8, the register type of holding array n
constexpr AppRegister cellCount{244, 0};        ///< u16, the registers in holding array n
constexpr AppRegister cellArrayCount{244, 255}; ///< u16
} // namespace operationsApp

/// Of every tank gauge app: the readings of tank t from 6t on, its error codes from 4t on.
namespace tankGauge {
constexpr AppRegister readings{103, 0};   ///< f32: level 1, level 2, temperature, volume 1, volume 2, room volume
constexpr AppRegister errorCodes{102, 0}; ///< u16: error code 1, error code 2, two not used
constexpr AppRegister tankCount{107, 0};  ///< u16
} // namespace tankGauge

/// Of every plunger app.
namespace plungerApp {
constexpr AppRegister failReason{1, 15}; ///< u8, 0 none, 1 no arrival, 3 and on a shutdown's cause
constexpr AppRegister state{1, 18};      ///< u8, 0 failed, 1 closing, 2 closed
} // namespace plungerApp

} // namespace qd::test::glossary
