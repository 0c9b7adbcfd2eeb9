#pragma once

namespace qd {

struct AppCatalog;

void addTransmitterApps(AppCatalog& catalog);

/// Lets go of the display of every transmitter that a calibration holds, when the technician has disconnected. The
/// caller holds no app's lock.
void cancelJmtCalibrations();

} // namespace qd
