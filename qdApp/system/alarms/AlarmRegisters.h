#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The alarm app's registers, for the apps, the web and the pages that use them. `AlarmAppRegister::x.in(slot)` is the
/// address of the alarm app in that slot. A header alone: there is nothing to link.

namespace qd::AlarmAppRegister {

/// Each list is a head of 28 bytes (the location, the upload sequence, a count) and 97-byte reports behind it.
constexpr AppRegister logReports{105, 0};    ///< record, the whole alarm log
constexpr AppRegister activeReports{127, 0}; ///< record, every active alarm
constexpr AppRegister newReports{134, 0};    ///< record, the alarms not yet acknowledged

/// The alarms that are defined, and the text of the first; the others follow it.
constexpr AppRegister definitionCount{103, 14}; ///< u8
constexpr AppRegister alarmText{121, 0};        ///< text
constexpr AppRegister operand1{110, 0};         ///< address, of the first definition
constexpr AppRegister operand2{111, 0};         ///< address
constexpr AppRegister output{112, 0};           ///< address, where the result is written
constexpr AppRegister enableRegister{114, 0};   ///< address, read when the enable mode is 1
constexpr AppRegister enabled{103, 15};         ///< u8, 0 no alarm is raised
constexpr AppRegister newCount{103, 21};        ///< u8, the alarms not yet acknowledged
constexpr AppRegister newestHighAlarm{129, 0};  ///< text, of the newest alarm of priority 200 and more

/// Active alarms by class, counted again at each read.
constexpr AppRegister activeHighCount{124, 2}; ///< u16, of priority 200 and more
constexpr AppRegister activeMidCount{124, 3};  ///< u16, of priority 100 to 199

} // namespace qd::AlarmAppRegister
