#pragma once

namespace qd {

struct AppCatalog;

void addSystemApps(AppCatalog& catalog);

} // namespace qd
