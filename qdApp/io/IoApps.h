#pragma once

namespace qd {

struct AppCatalog;

/// The I/O app and the display; the display shows the status of every app.
void addIoApps(AppCatalog& catalog);

/// The battery's voltage, from the I/O app; 0 without one.
float readBatteryVoltage();

} // namespace qd
