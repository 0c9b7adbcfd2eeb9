#include "devices/transmitters/TransmitterApps.h"

#include "devices/transmitters/SuJmtApp.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"

namespace qd {

void addTransmitterApps(AppCatalog& catalog)
{
    catalog.add<CsuJmtApp>(AppType::Transmitters);
}

void cancelJmtCalibrations()
{
    constexpr u16 deviceCount = 0; // of JmtArray::allDevices
    for (const u8 slot : slotsOfType(AppType::Transmitters)) {
        const u8 devices = regU8({slot, JmtArray::allDevices, deviceCount});
        for (u32 d = 0; d < devices; ++d)
            writeRegisterV(slot, JmtArray::displayHold, d * jmtQuantityCount, u8{0});
    }
}

} // namespace qd
