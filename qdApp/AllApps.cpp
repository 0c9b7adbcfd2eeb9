#include "AllApps.h"

#include "barracuda/WebApps.h"
#include "comm/CommApps.h"
#include "system/SystemApps.h"
#include "units/SuBaseApp.h"

namespace qd {

void addAllApps(AppCatalog& catalog)
{
    addCommApps(catalog);
    addSystemApps(catalog);
    addUnitsApps(catalog);
    addWebApps(catalog);
}

} // namespace qd
