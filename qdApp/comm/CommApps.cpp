#include "comm/CommApps.h"

#include "comm/HoldApp.h"
#include "framework/AppCatalog.h"

namespace qd {

void addCommApps(AppCatalog& catalog)
{
    catalog.add<CholdApp>(AppType::HoldingRegisters);
}

} // namespace qd
