#include "system/SystemApps.h"

#include "framework/AppCatalog.h"
#include "system/SystemCE.h"

namespace qd {

void addSystemApps(AppCatalog& catalog)
{
    catalog.add<CsysCE>(AppType::System);
}

} // namespace qd
