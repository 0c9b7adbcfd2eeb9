#pragma once

#include <cstddef>

namespace qd {

/// True when the process can read all of those bytes without a fault. False for none.
bool isReadablePointer(const void* pointer, size_t length);

} // namespace qd
