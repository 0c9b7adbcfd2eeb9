#pragma once

#include <functional>

namespace qd {

struct AppCatalog;

/// What the system app asks of apps that it cannot name. The program connects them; each may be left empty.
struct SystemAppLinks {
    /// When the local link drops: lets go of whatever the technician's calibrations hold. No app's lock is held.
    std::function<void()> cancelCalibrations;
};

/// The system app, with none of its links connected, and the installer of deployments.
void addSystemApps(AppCatalog& catalog);
/// Makes the system app with these links from now on.
void connectSystemApp(AppCatalog& catalog, SystemAppLinks links);

} // namespace qd
