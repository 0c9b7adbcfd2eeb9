#pragma once

#include "framework/RegisterTypes.h"
#include "qdCommon/RegAddr.h"

/// \file
/// Where the parameters of the I/O point behind an input register lie. A point has 16 registers, and its parameters
/// are numbered from 1.

namespace qd {

// Bits of a source's status word, besides StatusFloat::good.
constexpr u16 sourceFailed = 0x0004;
constexpr u16 sourceIsGauge = 0x8000;

/// The board models differ in where the on-board I/O app keeps the parameters of its own inputs.
enum class IoBoard : u8 { ParametersInArray5, ParametersInOwnArray, ParametersInArray209 };
constexpr IoBoard thisIoBoard = IoBoard::ParametersInArray209;

/// True for the point arrays of I/O modules.
constexpr bool isIoModuleArray(RegAddr input)
{
    return input.array >= 32 && input.array <= 207;
}

/// 0 when the input's app has none.
u8 getIoPointParamArray(RegAddr input, IoBoard board = thisIoBoard);
u16 getIoPointParamIndex(RegAddr input, u32 parameter, IoBoard board = thisIoBoard);
/// 0 when the register does not answer.
float readIoPointParam(RegAddr input, u32 parameter);

bool isOnboardAnalogInput(RegAddr input);
bool isTransmitterInput(RegAddr input);
/// True for a register of an app that is told the run's units, and so delivers values in them.
bool isIoAppRegister(RegAddr input);

/// True when the register, or the one that it refers to, answers a number. One that no app answers (the app is
/// gone, the index lies beyond its array) or that holds text, a record or a handle gives no reading of any device.
bool readsAsNumber(RegAddr source);
/// The reading of a run's input. A register that does not read as a number is a failed reading, {0, sourceFailed},
/// so that the run's rules for a failed input apply and the 0 is never taken for a measurement.
StatusFloat readInputSource(RegAddr source);

} // namespace qd
