#pragma once

namespace qd {

enum class InstallResult {
    Nothing = 0, ///< there is no package, or it was refused
    InstalledAndResetting = 1,
    Installed = 2,
    InstalledButFolderRemains = 3,
};

/// Checks the package in "\Flash\Deploy" and installs it. Runs at every start, when the system app is the only app;
/// the outcome goes to that app's deployment status and to the system log. A new program is put on the flash and
/// never run.
InstallResult runDeploymentInstaller();

} // namespace qd
