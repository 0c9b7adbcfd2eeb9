#pragma once

#include "SiteFile.h"
#include "platform/Clock.h"

namespace qd::site {

/// Makes the site in an empty root: its data root, cold storage and factory copy, the inputs, and the clock. The apps
/// are created and set up through their own registers but never run, so no port is opened and no device is polled.
void commission(const std::vector<Section>& site, const std::string& root, LocalSeconds now);

} // namespace qd::site
