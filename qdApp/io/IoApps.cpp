#include "io/IoApps.h"

#include "framework/AppCatalog.h"
#include "io/DisplayApp.h"
#include "io/IoApp.h"

namespace qd {

void addIoApps(AppCatalog& catalog)
{
    catalog.add<CqdioApp>(AppType::Io);
    catalog.add<Clcd2x24>(AppType::Display);
}

} // namespace qd
