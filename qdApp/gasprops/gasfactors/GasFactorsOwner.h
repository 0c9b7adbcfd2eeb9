#pragma once

#include "platform/Bytes.h"

#include <optional>
#include <string>

namespace qd {

/// What a `CGasFactors` needs of its meter run. Every call comes under the meter run's lock, or from the constructor.
class GasFactorsOwner {
public:
    struct Identity {
        std::string folder; ///< the app's own: absolute, or below the data root
        u8 slot;
        u8 appType;
        u16 version;
    };
    struct Unit {
        u8 unitClass;
        u8 code;
        u16 flags;
    };

    virtual ~GasFactorsOwner() = default;

    virtual Identity OwnerIdentity() = 0;

    /// Loads "Default.usf", so that there is a units table.
    virtual void LoadOwnerUnits() = 0;
    /// Nothing while there is no units table.
    virtual std::optional<Unit> OwnerUnit(u8 row) = 0;
    /// In memory only. Does nothing while there is no units table.
    virtual void SetOwnerUnitCode(u8 row, u8 code) = 0;
    virtual std::string OwnerUnitLabel(u8 row) = 0;
    /// In the class of `from`.
    virtual float ConvertOwnerUnits(float value, Unit from, Unit to) = 0;

    /// Sets the meter run's composition-changed flag.
    virtual void OnGasFactorsChanged() = 0;
    /// Records the change of a byte in the event log.
    virtual void LogGasFactorChange(u16 eventCode, u8 oldValue, u8 newValue) = 0;
    /// At the live conditions; 0 while it is not enabled.
    virtual double LiveSpeedOfSound() = 0;
};

} // namespace qd
