#pragma once

#include "barracuda/kit/Http.h"

/// \file
/// Whether a request comes from one of the device's own pages. A browser sends a page's requests to any address that
/// the page names, and with the device's cookies; only the headers that it writes itself say where the page came from.

namespace qd {

/// Any method but a plain read, and the pages that log in or out, write registers, install or delete files whatever
/// the method: a link or an image can send those too.
bool changesState(const kit::Request& request);

/// True when the browser says that the page that sent it came from another address, port or scheme. A client that
/// says nothing, such as a program or a typed address, is taken to be the device's own.
bool isFromAnotherSite(const kit::Request& request);

/// The pages that log in or check a session: all server pages but the landing page and the two that any visitor
/// and the watchdog read.
bool checksLoginOrSession(const kit::Request& request);

} // namespace qd
