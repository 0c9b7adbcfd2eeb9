#include "AllApps.h"

namespace qd {

void addAllApps([[maybe_unused]] AppCatalog& catalog) {}

} // namespace qd
