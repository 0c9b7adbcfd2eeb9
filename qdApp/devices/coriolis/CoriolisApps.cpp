/*
 * Ties the Coriolis interface's app type to its class in the catalog.
 */
#include "devices/coriolis/CoriolisApps.h"

#include "devices/coriolis/CorDataApp.h"
#include "framework/AppCatalog.h"

namespace qd {

void addCoriolisApps(AppCatalog& catalog)
{
    catalog.add<CCorDataApp>(AppType::CoriolisInterface);
}

} // namespace qd
