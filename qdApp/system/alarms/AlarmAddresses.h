#pragma once

#include "measurement/TubeRegisters.h"
#include "system/SystemRegisters.h"

/// \file
/// The registers that the alarm app reads, and those of its own that it names.

namespace qd::alarms {

constexpr u32 logListArray = 105;
constexpr u32 countsArray = 124;
constexpr u32 activeListArray = 127;
constexpr u32 newListArray = 134;

constexpr u32 activeHighIndex = 2;
constexpr u32 activeMidIndex = 3;

constexpr RegAddr portNameOf(u8 commApp)
{
    return {commApp, 3, 3};
}

/// Not 0 when the port's host counts uploads across calls.
constexpr RegAddr keepsUploadSequenceOf(u8 commApp)
{
    return {commApp, 0, 16};
}

} // namespace qd::alarms
