#pragma once

namespace qd {

struct AppCatalog;

void addPidApps(AppCatalog& catalog);

} // namespace qd
