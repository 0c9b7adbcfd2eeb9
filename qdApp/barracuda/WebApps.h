#pragma once

namespace qd {

struct AppCatalog;

/// The web server app, joined to the server that it owns.
void addWebApps(AppCatalog& catalog);

} // namespace qd
