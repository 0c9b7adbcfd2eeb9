#pragma once

#include "devices/transmitters/JmtApp.h"

namespace qd {

/// The transmitter app with a choice of unit for each published value. The codes are those of the unit table.
class CsuJmtApp : public CjmtApp {
public:
    using CjmtApp::CjmtApp;

    /// A published value carries its unit, so that each meter run that reads it converts it into its own: two runs
    /// in different units on one transmitter read one figure, whichever of them told the unit last.
    std::optional<UnitsRow> GetRegisterUnits(u32 array, u32 index) override;

private:
    void ReadDeviceCfg(u32 d) override;
    void WriteDeviceCfg(u32 d) override;
    float ConvertUnits(const JmtDeviceRecord& device, u32 quantity, float value) const override;
    void SetDefaultDeviceUnits(JmtDeviceRecord& device) override;
    std::optional<u8> GetDeviceUnits(u32 index) override;
    /// True even when it keeps the old unit.
    bool SetDeviceUnits(u32 index, u8 code, bool force) override;

    /// Whether a meter run takes the value 205.index. It drops the lock meanwhile.
    bool IsUnitLocked(u32 index);
    std::string UnitsFile(u32 d) const;
};

} // namespace qd
