#pragma once

#include "platform/Bytes.h"

#include <vector>

namespace qd::iec {

/// Head of every request from the runtime and of its reply.
struct [[gnu::packed]] RequestHeader {
    u32 tag;      ///< returned unchanged
    u8 direction; ///< 0 read, 1 write
    u8 valueType; ///< a basic type code
    u16 count;    ///< entries of the request; values of a read reply
};
static_assert(sizeof(RequestHeader) == 8);

/// The app byte of an address that means the IEC interface app itself.
constexpr u8 ownApp = 255;

/// Reads or writes the registers that a request of the runtime names, through the typed register functions, and
/// gives the reply. `ownSlot` takes the place of app 255. Only entries that lie wholly inside the request are served;
/// a request shorter than its header is answered with a header and serves none. Takes the locks of the apps it
/// reaches, one register at a time.
std::vector<u8> serveRequest(ConstBytes request, u8 ownSlot);

} // namespace qd::iec
