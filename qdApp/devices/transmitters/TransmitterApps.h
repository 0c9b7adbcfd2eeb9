#pragma once

namespace qd {

struct AppCatalog;

void addTransmitterApps(AppCatalog& catalog);

} // namespace qd
