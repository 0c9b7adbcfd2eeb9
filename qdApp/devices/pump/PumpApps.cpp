/*
 * Enters the pump app in the catalog under its type.
 */
#include "devices/pump/PumpApps.h"

#include "devices/pump/PumpApp.h"
#include "framework/AppCatalog.h"

namespace qd {

void addPumpApps(AppCatalog& catalog)
{
    catalog.add<CpumpApp>(AppType::Pump);
}

} // namespace qd
