#include "comm/CommApps.h"

#include "comm/CommApp.h"
#include "framework/AppCatalog.h"

namespace qd {

void addCommApps(AppCatalog& catalog)
{
    catalog.add<CholdApp>(AppType::HoldingRegisters);
    catalog.add<CcommApp>(AppType::Communications);
    catalog.makers[AppType::IpMultiplexer] = [](const AppSetup& setup) {
        return AppCatalog::make<CcommApp>(setup, AppType::IpMultiplexer);
    };
}

} // namespace qd
