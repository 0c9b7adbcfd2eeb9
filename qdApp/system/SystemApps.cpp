#include "system/SystemApps.h"

#include "framework/AppCatalog.h"
#include "system/Installer.h"
#include "system/SystemCE.h"

namespace qd {

void addSystemApps(AppCatalog& catalog)
{
    connectSystemApp(catalog, {});
    catalog.runDeploymentInstaller = [] { return runDeploymentInstaller() == InstallResult::InstalledAndResetting; };
}

void connectSystemApp(AppCatalog& catalog, SystemAppLinks links)
{
    catalog.makers[AppType::System] = [links = std::move(links)](const AppSetup& setup) {
        return AppCatalog::make<CsysCE>(setup, links);
    };
}

} // namespace qd
