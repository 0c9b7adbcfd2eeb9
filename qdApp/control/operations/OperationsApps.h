#pragma once

namespace qd {

struct AppCatalog;

void addOperationsApps(AppCatalog& catalog);

} // namespace qd
