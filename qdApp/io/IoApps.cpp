#include "io/IoApps.h"

#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "io/DisplayApp.h"
#include "io/IoApp.h"
#include "io/IoRegisters.h"

namespace qd {

void addIoApps(AppCatalog& catalog)
{
    catalog.add<CqdioApp>(AppType::Io);
    catalog.add<Clcd2x24>(AppType::Display);
    // The first display app shows them, if it is one of ours.
    catalog.showAppStatus = [](u8 slot, u8 status) {
        if (const auto display = getAppAs<ClcdApp>(findAppOfType(AppType::Display)))
            display->SetAppStatusChar(slot, status);
    };
}

float readBatteryVoltage()
{
    return regFloat(IoRegister::batteryVoltage.in(findAppOfType(AppType::Io)));
}

} // namespace qd
