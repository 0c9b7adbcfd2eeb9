#include "AllApps.h"

#include "comm/CommApps.h"
#include "system/SystemApps.h"
#include "units/SuBaseApp.h"

namespace qd {

void addAllApps(AppCatalog& catalog)
{
    addCommApps(catalog);
    addSystemApps(catalog);
    addUnitsApps(catalog);
}

} // namespace qd
