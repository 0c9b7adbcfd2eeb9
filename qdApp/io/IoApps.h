#pragma once

namespace qd {

struct AppCatalog;

void addIoApps(AppCatalog& catalog);

} // namespace qd
