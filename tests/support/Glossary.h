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
constexpr AppRegister lastContractHour{2, 3};    ///< u32
constexpr AppRegister description{5, 2};         ///< text
constexpr AppRegister eventEntry{41, 0};         ///< record of 12 bytes: u16 code, u16 0, old and new value
constexpr AppRegister contractHour{0, 0};        ///< u8
constexpr AppRegister logPeriod{2, 0};           ///< u32, s
constexpr AppRegister logCapacity{1, 8};         ///< u16, records
constexpr AppRegister eventCapacity{1, 9};       ///< u16, records
constexpr AppRegister logRecords{85, 0};         ///< record, by sequence number
constexpr AppRegister dailyRecords{84, 0};       ///< record, by sequence number
constexpr AppRegister dailySequence{1, 16};      ///< u16, of the running day's record
constexpr AppRegister logSequence{1, 17};        ///< u16, of the running log period's record
constexpr AppRegister eventSequence{1, 18};      ///< u16, of the newest event
constexpr AppRegister dailyCapacity{1, 7};       ///< u16, records
constexpr AppRegister dayStartByAge{235, 0};     ///< u32, of the daily records, index 0 the running day's
constexpr AppRegister dayVolumeByAge{225, 0};    ///< f32, likewise
constexpr AppRegister dayEnergyByAge{226, 0};    ///< f32, likewise
constexpr AppRegister temperatureInput{4, 2};    ///< address of the register it reads
constexpr AppRegister resetVolume{0, 1};         ///< u8, a command
constexpr AppRegister eventRecords{83, 0};       ///< record, by sequence number
constexpr AppRegister eventsByAge{252, 0};       ///< record, index 0 the newest
constexpr AppRegister heatingValue{3, 19};       ///< f32
} // namespace meterRun

/// Of the API liquid runs in selectable units (type 107).
namespace liquidRun {
constexpr AppRegister liquidType{35, 2};              ///< u8, 7 water; 255 never set
constexpr AppRegister dayIndicatedVolumeByAge{27, 0}; ///< f32, of the daily records, index 0 the running day's
} // namespace liquidRun

/// Of the facility app: its first sub-facility and station, whose followers take the next indexes.
namespace facilityApp {
constexpr AppRegister subFacilityCount{105, 1};   ///< u16
constexpr AppRegister stationCount{105, 2};       ///< u16
constexpr AppRegister subFacilityNames{110, 0};   ///< text
constexpr AppRegister subFacilityParents{113, 0}; ///< text
constexpr AppRegister stationNames{115, 0};       ///< text
constexpr AppRegister stationParents{118, 0};     ///< text
} // namespace facilityApp

/// Of the differential meter runs that the lift apps take their results from.
namespace differentialRun {
constexpr AppRegister dp{7, 0};               ///< f32
constexpr AppRegister flowRate{7, 4};         ///< f32, SCF/h
constexpr AppRegister volume{7, 21};          ///< f32
constexpr AppRegister volumeToday{7, 22};     ///< f32
constexpr AppRegister volumeYesterday{7, 23}; ///< f32
constexpr AppRegister compressibility{7, 31}; ///< f32
} // namespace differentialRun

/// Of the orifice runs that show their rate in their own units (types 20, 69 and 70).
namespace orificeRun {
constexpr AppRegister shownFlowRate{7, 19}; ///< f32, per hour
} // namespace orificeRun

/// Of the linear runs.
namespace linearRun {
constexpr AppRegister volumeToday{7, 7};     ///< f32
constexpr AppRegister volume{7, 8};          ///< f32
constexpr AppRegister volumeYesterday{7, 9}; ///< f32
constexpr AppRegister flowRate{7, 23};       ///< f32, SCF/h
constexpr AppRegister pulseInput{4, 3};      ///< address of the register of pulses per second
} // namespace linearRun

/// Of the Coriolis data interface app: for device d, word k is 108.(16d + k), counter k 109.(10d + k) and value k
/// 110.(45d + k).
namespace coriolisInterface {
constexpr AppRegister scanEnabled{107, 3};          ///< u8, 0 the device is not polled
constexpr AppRegister serialLink{108, 5};           ///< u16, 0 no, else yes
constexpr AppRegister deviceAlarms{108, 8};         ///< u16
constexpr AppRegister diagnostics{108, 9};          ///< u16
constexpr AppRegister fixedOnError{108, 14};        ///< u16, 1 the fixed rate on communication errors
constexpr AppRegister errorLimitMet{108, 15};       ///< u16, 1 while the failures in a row reach the limit
constexpr AppRegister statusWord{109, 9};           ///< u32, latched
constexpr AppRegister massFlowRate{110, 0};         ///< f32, as read
constexpr AppRegister forwardMassFlow{110, 1};      ///< f32, kg/s
constexpr AppRegister pressureEffect{110, 41};      ///< f32, percent per psi
constexpr AppRegister calibrationPressure{110, 42}; ///< f32, psig
constexpr AppRegister fixedMassFlowRate{110, 44};   ///< f32, in the device's unit
constexpr u16 wordsPerDevice = 16, countersPerDevice = 10, valuesPerDevice = 45;
} // namespace coriolisInterface

/// Of every valve control app.
namespace valveApp {
constexpr AppRegister featureWord{1, 0};           ///< u16
constexpr AppRegister modeWord{1, 2};              ///< u16
constexpr AppRegister analogEnable{0, 4};          ///< u8
constexpr AppRegister outputType{0, 14};           ///< u8, 3 an analog output through a register
constexpr AppRegister analogValveDelay{1, 17};     ///< u16
constexpr AppRegister analogOutputRegister{5, 17}; ///< address
constexpr AppRegister analogPosition{1, 18};       ///< u16, 0.01 %
constexpr AppRegister flowSetpoint{2, 14};         ///< f32
} // namespace valveApp

/// Of every plunger lift app.
namespace plungerApp {
constexpr AppRegister mode{1, 0};            ///< u8, 0 off, 1 manual, 2 automatic
constexpr AppRegister detection{1, 4};       ///< u8, 0 plunger, 1 intermitter
constexpr AppRegister failReason{1, 15};     ///< u8, 0 none, 1 no arrival, 3 and on a shutdown's cause
constexpr AppRegister openReason{1, 17};     ///< u8
constexpr AppRegister state{1, 18};          ///< u8, 0 failed, 1 closing, 2 closed
constexpr AppRegister arrivalStatus{1, 22};  ///< u8, 2 fast
constexpr AppRegister mainValveOpen{1, 25};  ///< u8
constexpr AppRegister holdClear{1, 134};     ///< u8, 0 ends a scheduled hold
constexpr AppRegister closeNow{1, 138};      ///< u8
constexpr AppRegister arrivalSlow{4, 26};    ///< u32
constexpr AppRegister casing{5, 5};          ///< f32
constexpr AppRegister tubing{5, 6};          ///< f32
constexpr AppRegister tubingDiameter{5, 27}; ///< f32, inside
constexpr AppRegister tubeApp{1, 133};       ///< u8, slot of the well's meter run
constexpr AppRegister statisticsLog{2, 0};   ///< u16, records of the statistics log
} // namespace plungerApp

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
constexpr RegAddr appNames{0, 4, 1};               ///< text, of the app in slot 0; the next of each slot after it
constexpr RegAddr lowBatteryCount{0, 7, 1};        ///< u8; not 0, every meter run holds its measurement
constexpr RegAddr sleepDisable{0, 7, 8};           ///< u8
constexpr RegAddr coldUpdate{0, 21, 0}; ///< u8; 1 saves every app's settings to cold storage, 3 while it runs
/// One an app, from that of slot 0: not 0 removes the app and creates it again, its directory from cold storage.
constexpr RegAddr restartApp{0, 20, 1}; ///< u32
/// The app table, and what asks for the operator layout.
constexpr RegAddr appTypes{0, 3, 1};       ///< u8, of slot 0, then one a slot; a write creates or removes an app
constexpr RegAddr appStations{0, 23, 1};   ///< text, of slot 0, then one a slot
constexpr RegAddr layoutRefresh{0, 7, 25}; ///< u8; 2 asks for the operator layout anew
constexpr RegAddr layoutUpdate{0, 29, 1};  ///< text, an operator layout command
} // namespace systemApp

/// Of the web server app.
namespace webApp {
constexpr AppRegister contentSource{102, 5}; ///< u16, 0 the folder, 1 built in
} // namespace webApp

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

/// The settings and definitions that an alarm needs.
constexpr AppRegister definitionCount{103, 14};   ///< u8
constexpr AppRegister logReports{105, 0};         ///< record, the whole log as reports
constexpr AppRegister reportMode{103, 12};        ///< u8, 1 records every change, the return to normal too
constexpr AppRegister logSize{120, 1};            ///< u32, records; 0 keeps no log and lists nothing
constexpr AppRegister conditionType{107, 0};      ///< u8, one a definition
constexpr AppRegister flags{109, 0};              ///< u8
constexpr AppRegister operand1{110, 0};           ///< address
constexpr AppRegister rearmKind{115, 0};          ///< u8, 1 when normal again
constexpr AppRegister text{121, 0};               ///< text
constexpr AppRegister priority{123, 0};           ///< u8
constexpr AppRegister constantIsOperand2{125, 0}; ///< u8
constexpr AppRegister constant2{126, 0};          ///< f32
} // namespace alarmApp

/// Of the facility app: node n of a list is index n of its arrays.
namespace facilityApp {
constexpr AppRegister facilityName{100, 1};      ///< text
constexpr AppRegister applicationCount{105, 3};  ///< u16
constexpr AppRegister subFacilityName{110, 0};   ///< text
constexpr AppRegister subFacilityParent{113, 0}; ///< text
constexpr AppRegister stationName{115, 0};       ///< text
constexpr AppRegister stationParent{118, 0};     ///< text
constexpr AppRegister applicationParent{123, 0}; ///< text
constexpr AppRegister applicationSlot{124, 0};   ///< u8
} // namespace facilityApp

/// Of the on-board I/O app and the display app.
namespace ioApp {
constexpr AppRegister batteryVoltage{3, 5}; ///< f32
constexpr AppRegister chargerVoltage{3, 6}; ///< f32
constexpr AppRegister temperature{4, 2};    ///< status float, the on-board temperature input
/// f32, 16 for each on-board analog input: parameter k of input i is index 16 i + k.
constexpr AppRegister inputParameters{209, 0};
} // namespace ioApp
namespace displayApp {
constexpr AppRegister heldInput{0, 4}; ///< u8, 0 when the Ethernet link goes down
} // namespace displayApp

/// Of a holding registers app, whose arrays 0 to 19 can stand for another app's in tests.
namespace holdingApp {
constexpr AppRegister arrayType{253, 0};    ///< u8, the register type of array n
constexpr AppRegister arraySize{255, 0};    ///< u16, the registers in array n
constexpr AppRegister arrayCount{255, 255}; ///< u16
} // namespace holdingApp

/// Of a trend app. Array 16 t + i is column i of trend t (0 the record time), its index n the n-th newest record.
namespace trendApp {
constexpr u32 columnsPerTrend = 16;
constexpr AppRegister trendCount{240, 0}; ///< u8
constexpr AppRegister trendName{241, 0};  ///< text, of trend n
constexpr AppRegister itemCount{243, 0};  ///< u8, of trend n
} // namespace trendApp

/// The facility app (type 108): its node's registers.
namespace facilityApp {
constexpr AppRegister trendFileCount{105, 4}; ///< u32, of the TrendFile list
} // namespace facilityApp

/// Of every operations app: its holding arrays, whose cells stand for a site's inputs and outputs in tests.
namespace operationsApp {
constexpr AppRegister cells{200, 0};            ///< holding array n is array 200 + n, of the type that cellType sets
constexpr AppRegister cellType{242, 0};         ///< u8, the register type of holding array n
constexpr AppRegister cellCount{244, 0};        ///< u16, the registers in holding array n
constexpr AppRegister cellArrayCount{244, 255}; ///< u16
} // namespace operationsApp

/// Of every safety shutdown app.
namespace shutdownApp {
constexpr AppRegister systemMode{1, 1};     ///< u8, 0 disabled, 1 manual, 2 running
constexpr AppRegister tripped{3, 0};        ///< u8, 1 while the site is shut down
constexpr AppRegister restart{3, 1};        ///< u8, a remote start
constexpr AppRegister remoteShutdown{3, 8}; ///< u8
constexpr AppRegister aiLoopSize{1, 3};     ///< u8, analog inputs of the loop
constexpr AppRegister diLoopSize{1, 4};     ///< u8, digital inputs of the loop
constexpr AppRegister doLoopSize{1, 14};    ///< u8, digital outputs of the loop
} // namespace shutdownApp

/// Of every tank gauge app: the readings of tank t from 6t on, its error codes from 4t on.
namespace tankGauge {
constexpr AppRegister readings{103, 0};   ///< f32: level 1, level 2, temperature, volume 1, volume 2, room volume
constexpr AppRegister errorCodes{102, 0}; ///< u16: error code 1, error code 2, two not used
constexpr AppRegister tankCount{107, 0};  ///< u16
} // namespace tankGauge

} // namespace qd::test::glossary
