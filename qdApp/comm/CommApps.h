#pragma once

namespace qd {

struct AppCatalog;

void addCommApps(AppCatalog& catalog);

} // namespace qd
