/*
 * Registers the transmitter app class with the catalog, and ends calibrations by clearing a
 * register for each device of every transmitter app.
 */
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
    for (const u8 slot : slotsOfType(AppType::Transmitters)) {
        const u8 devices = regU8(TransmitterRegister::deviceCount.in(slot));
        // A device's registers lie jmtQuantityCount apart, the same spacing as its values.
        for (u32 d = 0; d < devices; ++d)
            writeRegU8(TransmitterRegister::holdsDisplay.next(d * jmtQuantityCount).in(slot), 0);
    }
}

} // namespace qd
