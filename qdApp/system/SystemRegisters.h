#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The system app's registers, for the apps, the web and the pages that use them. The system app is always in
/// slot 0. A header alone: there is nothing to link.

namespace qd::SystemRegister {

constexpr RegAddr basePartNumber{0, 0, 0};       ///< text; WARM or COLD reboots
constexpr RegAddr partNumber{0, 0, 1};           ///< text
constexpr RegAddr dateAndTimeText{0, 0, 3};      ///< text, month/day/year hour:minute:second
constexpr RegAddr stationId{0, 0, 4};            ///< text
constexpr RegAddr location{0, 0, 5};             ///< text
constexpr RegAddr webVersionShipped{0, 0, 26};   ///< text
constexpr RegAddr webVersionInstalled{0, 0, 27}; ///< text
constexpr RegAddr deployMessage{0, 0, 28};       ///< text
constexpr RegAddr deployTime{0, 0, 29};          ///< text

// The app table: index n + 1 is of slot n; `next` of a published address steps along.
constexpr RegAddr slotCount{0, 3, 0};      ///< u8
constexpr RegAddr appTypes{0, 3, 1};       ///< u8, of the app in slot 0; 255 for none
constexpr RegAddr appNames{0, 4, 1};       ///< text, of the app in slot 0
constexpr RegAddr appNameCount{0, 4, 0};   ///< text, the number of slots in decimal
constexpr RegAddr appStations{0, 23, 1};   ///< text, of the app in slot 0
constexpr RegAddr appPartNumbers{0, 5, 1}; ///< text, of the app in slot 0
/// The apps in their slots and the types that the program knows, with their names.
constexpr RegAddr inventory{0, 19, 0}; ///< record

constexpr RegAddr chargerAlarm{0, 7, 0};    ///< u8
constexpr RegAddr lowBatteryCount{0, 7, 1}; ///< u8
constexpr RegAddr reset{0, 7, 5};           ///< u8, a command
constexpr RegAddr sleepDisable{0, 7, 8};    ///< u8
constexpr RegAddr externalPower{0, 7, 10};  ///< u8
constexpr RegAddr supplyFailed{0, 7, 24};   ///< u8, the clock chip's flag
constexpr RegAddr layoutCommand{0, 7, 25};  ///< u8; 2 refreshes the operator layout
constexpr RegAddr deployStatus{0, 7, 26};   ///< u8, 0 error, 1 success

constexpr RegAddr eventLogSize{0, 8, 12}; ///< u16, records

constexpr RegAddr dateAndTime{0, 9, 0};     ///< u32, seconds since 1970
constexpr RegAddr freeDataStore{0, 9, 2};   ///< u32, bytes
constexpr RegAddr freeFlash{0, 9, 3};       ///< u32, bytes
constexpr RegAddr coldStartClock{0, 9, 10}; ///< u32, seconds since 1970: the clock after a cold start
/// The security manager keeps here the time of the file that it loaded last, to tell a new one.
constexpr RegAddr securityFileTime{0, 9, 17}; ///< u32, seconds since 1970
constexpr RegAddr restarts{0, 9, 25};         ///< u32, every start of the program since the last cold start

constexpr RegAddr processorLoad{0, 10, 0}; ///< f32, %, of the last second

constexpr RegAddr inputUnderCalibration{0, 13, 0}; ///< address

/// A write appends the event to the system's event log; a read by sequence number gives one back.
constexpr RegAddr eventRecord{0, 27, 0}; ///< record
/// Every valid record of the event log, newest first, one behind the other.
constexpr RegAddr allEvents{0, 28, 0}; ///< record
/// Write only: 0 rebuilds the operator layout at the next tick, 1 takes an update command as text.
constexpr RegAddr layoutCommands{0, 29, 0}; ///< record

} // namespace qd::SystemRegister
