#pragma once

#include "system/SystemBlocks.h"

namespace qd {

/// A voltage from the I/O app. 0 volts stands for no reading.
struct SupplyReading {
    float volts = 0;
    bool usable = true;
};

/// Judges the battery and its charger, one check a second.
struct SupplyWatch {
    u8 sleepDisabled = 0;
    u8 chargerAlarm = 0;
    u16 delayCount = 0;     ///< low checks in a row, up to the configured delay
    u8 lowBatteryCount = 0; ///< and the ten after those, during which measurement is held

    /// True when the battery has been low for so long that the device must sleep.
    bool Check(SupplyReading battery, SupplyReading charger, const SystemConfig& config);
};

/// When a device that falls asleep at `now` is to wake.
LocalSeconds wakeUpAlarm(LocalSeconds now, const SystemConfig& config);

} // namespace qd
