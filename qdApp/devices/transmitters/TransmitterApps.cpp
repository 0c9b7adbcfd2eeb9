#include "devices/transmitters/TransmitterApps.h"

#include "devices/transmitters/SuJmtApp.h"
#include "framework/AppCatalog.h"

namespace qd {

void addTransmitterApps(AppCatalog& catalog)
{
    catalog.add<CsuJmtApp>(AppType::Transmitters);
}

} // namespace qd
