#include "web/Content.h"

namespace qd {

ConstBytes webContentArchive()
{
    static constexpr u8 archive[] = {
#include QD_EMBEDDED_BYTES
    };
    return archive;
}

} // namespace qd
