#pragma once

#include "platform/Bytes.h"

namespace qd {

/// The folder "content", which the build zips into the program.
ConstBytes webContentArchive();

} // namespace qd
