#pragma once

namespace qd {

struct AppCatalog;

void addCoriolisApps(AppCatalog& catalog);

} // namespace qd
