#pragma once

namespace qd {

struct AppCatalog;

/// The chromatograph master, its Modbus/TCP form and the slave that receives what a master forwards.
void addChromatographApps(AppCatalog& catalog);

} // namespace qd
