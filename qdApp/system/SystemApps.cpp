#include "system/SystemApps.h"

#include "framework/AppCatalog.h"
#include "system/Installer.h"
#include "system/SystemCE.h"

namespace qd {

void addSystemApps(AppCatalog& catalog)
{
    catalog.add<CsysCE>(AppType::System);
    catalog.runDeploymentInstaller = [] { return runDeploymentInstaller() == InstallResult::InstalledAndResetting; };
}

} // namespace qd
