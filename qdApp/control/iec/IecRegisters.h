#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The registers of the IEC runtime's interface app, for the pages that show them. `IecRegister::x.in(slot)` is the
/// address of the app in that slot. A header alone: there is nothing to link.

namespace qd::IecRegister {

constexpr AppRegister runtimeState{255, 250};     ///< u32, 0 no runtime, 1 stopped, 4 ready, 5 running
constexpr AppRegister variables{255, 255};        ///< u32, in the map
constexpr AppRegister requestsReceived{255, 230}; ///< u32
constexpr AppRegister repliesSent{255, 232};      ///< u32

} // namespace qd::IecRegister

namespace qd::iec {
/// The values of `IecRegister::runtimeState`.
enum RuntimeState : s32 { NoState = 0, Stopped = 1, Ready = 4, Running = 5 };
} // namespace qd::iec
