#pragma once

namespace qd {

struct AppCatalog;
void addPumpApps(AppCatalog& catalog);

} // namespace qd
