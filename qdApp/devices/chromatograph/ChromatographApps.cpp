/*
 * Enters the chromatograph app classes in the catalog, each under the app type that stands for it.
 */
#include "devices/chromatograph/ChromatographApps.h"

#include "devices/chromatograph/ThermsApp.h"
#include "devices/chromatograph/ThermsSlaveApp.h"
#include "framework/AppCatalog.h"

namespace qd {

void addChromatographApps(AppCatalog& catalog)
{
    catalog.add<CthermsApp>(AppType::ThermsMaster);
    catalog.add<CkroClientApp>(AppType::KroClient);
    catalog.add<CthermsSlvApp>(AppType::ThermsSlave);
}

} // namespace qd
