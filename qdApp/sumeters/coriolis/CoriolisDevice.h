#pragma once

#include "qdCommon/RegAddr.h"

/// \file
/// The device of a Coriolis data interface app that a Coriolis run measures with, reached through that app's
/// registers. Each device of the app has its words in array 108, its counters in 109 and its values in 110.

namespace qd {

namespace CoriolisWord {
constexpr u16 flowDirection = 0, spare1 = 1, spare2 = 2, engineeringUnits = 4, serialLink = 5;
constexpr u16 deviceAlarms = 8, diagnostics = 9, errorLimit = 13, fixedOnError = 14, errorLimitMet = 15;
} // namespace CoriolisWord

namespace CoriolisCounter {
constexpr u16 first = 0, status = 9; ///< the first four count polls and their outcomes; the status word is latched
} // namespace CoriolisCounter

namespace CoriolisValue {
constexpr u16 spare3 = 3, spare4 = 4, meterFactor = 5, dampingPeriod = 8, calibrationFactor = 9;
constexpr u16 firstCalibration = 10, measuredDensity = 38, pressureEffect = 41, calibrationPressure = 42;
constexpr u16 fixedMassFlowRate = 44;
} // namespace CoriolisValue

/// Every access first asks whether the slot holds an interface app; when it does not, or the app refuses the
/// register (a device that it does not have), a read gives 0 and a write does nothing. Called under the run's lock:
/// the interface app's lock is taken after it.
class CoriolisDevice {
public:
    CoriolisDevice(u8 slot, u8 device) : slot_(slot), device_(device) {}

    bool present() const;
    u16 word(u16 item) const;
    u32 counter(u16 item) const;
    float value(u16 item) const;
    void setWord(u16 item, u16 value) const;
    void setCounter(u16 item, u32 value) const;
    void setValue(u16 item, float value) const;

private:
    RegAddr wordAt(u16 item) const;
    RegAddr counterAt(u16 item) const;
    RegAddr valueAt(u16 item) const;

    u8 slot_;
    u8 device_;
};

} // namespace qd
