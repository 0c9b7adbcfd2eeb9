#pragma once

#include "devices/coriolis/CoriolisRegisters.h"

/// \file
/// The device of a Coriolis data interface app that a Coriolis run measures with, reached through that app's
/// registers.

namespace qd {

/// Every access first asks whether the slot holds an interface app; when it does not, or the app refuses the
/// register (a device that it does not have), a read gives 0 and a write does nothing. Called under the run's lock:
/// the interface app's lock is taken after it.
class CoriolisDevice {
public:
    CoriolisDevice(u8 slot, u8 device) : slot_(slot), device_(device) {}

    bool present() const;
    /// Of arrays 108, 109 and 110 in turn, named by `CoriolisRegister`.
    u16 word(AppRegister item) const;
    u32 counter(AppRegister item) const;
    float value(AppRegister item) const;
    void setWord(AppRegister item, u16 value) const;
    void setCounter(AppRegister item, u32 value) const;
    void setValue(AppRegister item, float value) const;

private:
    RegAddr ofDevice(AppRegister item, unsigned perDevice) const;

    u8 slot_;
    u8 device_;
};

} // namespace qd
