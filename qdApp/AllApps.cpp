#include "AllApps.h"

#include "comm/CommApps.h"

namespace qd {

void addAllApps(AppCatalog& catalog)
{
    addCommApps(catalog);
}

} // namespace qd
