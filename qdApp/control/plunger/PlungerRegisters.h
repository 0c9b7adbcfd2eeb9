#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The plunger lift's registers, for the apps that follow a well, shut it in, hold it, reset it or command it:
/// `PlungerRegister::x.in(slot)`. A header alone: there is nothing to link.

namespace qd::PlungerRegister {

constexpr AppRegister detectionType{1, 4};    ///< u8, how the plunger's arrival is told
constexpr AppRegister resetController{1, 8};  ///< u8, a command: not 0 resets a failed controller
constexpr AppRegister failReason{1, 15};      ///< u8, why the well was shut in; 1 the plunger failed to arrive
constexpr AppRegister openReason{1, 17};      ///< u8, why the well opens, while it holds
constexpr AppRegister state{1, 18};           ///< u8, 0 failed, 1 closing, 2 closed, 3 and on open
constexpr AppRegister arrivalStatus{1, 22};   ///< u8, how the last plunger arrived
constexpr AppRegister mainValveOpen{1, 25};   ///< u8, 1 while the main valve is open
constexpr AppRegister tubeApp{1, 133};        ///< u8, slot of the meter run of the well's flow
constexpr AppRegister scheduledHold{1, 80};   ///< u8, not 0 keeps the well closed until cleared
constexpr AppRegister turnerPressure{1, 93};  ///< u8, which pressure the Turner rate is for
constexpr AppRegister shutdownStatus{1, 134}; ///< u8; a write of 0 ends a scheduled hold
constexpr AppRegister closeRemotely{1, 138};  ///< u8, a command: 1 closes the well
constexpr AppRegister statisticsLog{2, 0};    ///< u16, records of the statistics log
constexpr AppRegister runningLimit{4, 1};     ///< u32, s, of the running timer
constexpr AppRegister runningTimer{4, 2};     ///< u32, s
constexpr AppRegister arrivalTimer{4, 24};    ///< u32, s
constexpr AppRegister arrivalSlow{4, 26};     ///< u32, s, an arrival after this is slow
constexpr AppRegister casing{5, 5};           ///< f32
constexpr AppRegister tubing{5, 6};           ///< f32
constexpr AppRegister tubingLength{5, 26};    ///< f32, ft or m
constexpr AppRegister tubingDiameter{5, 27};  ///< f32, inside, in or mm

} // namespace qd::PlungerRegister

namespace qd::plunger {
/// The values of `PlungerRegister::state`.
enum class State : u8 { Failed, Closing, Closed, Arriving, Blow, Arrived, AfterFlow };
} // namespace qd::plunger
