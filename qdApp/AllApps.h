#pragma once

#include "framework/AppCatalog.h"

namespace qd {

/// The makers of every app that the program has.
void addAllApps(AppCatalog& catalog);

} // namespace qd
