#include "AllApps.h"

#include "comm/CommApps.h"
#include "system/SystemApps.h"

namespace qd {

void addAllApps(AppCatalog& catalog)
{
    addCommApps(catalog);
    addSystemApps(catalog);
}

} // namespace qd
