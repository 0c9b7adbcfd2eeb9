#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The safety shutdown app's registers, for the apps that stop when the site is shut down:
/// `ShutdownRegister::x.in(slot)`. A header alone: there is nothing to link.

namespace qd::ShutdownRegister {

constexpr AppRegister tripped{3, 0};        ///< u8, 1 while the site is shut down by a trip
constexpr AppRegister systemState{1, 17};   ///< u8, 0 disabled, 1 manual, 2 running, 3 starting, 4 shut down
constexpr AppRegister resetCommand{3, 1};   ///< u8, a host's request to start again
constexpr AppRegister remoteShutdown{3, 8}; ///< u8, a host's request to shut down
constexpr AppRegister aiLoopSize{1, 3};     ///< u8, analog inputs of the loop
constexpr AppRegister diLoopSize{1, 4};     ///< u8, digital inputs of the loop
constexpr AppRegister doLoopSize{1, 14};    ///< u8, digital outputs of the loop

} // namespace qd::ShutdownRegister

namespace qd::shutdown {
/// The values of `ShutdownRegister::systemState`.
enum class SystemState : u8 { Disabled, Manual, Running, Startup, Shutdown, Unknown };
} // namespace qd::shutdown
