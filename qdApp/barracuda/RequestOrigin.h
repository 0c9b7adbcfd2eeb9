#pragma once

#include "kit/Http.h"

/// \file
/// What a request to a server page may do, and whether it may change the device's state. A browser sends a page's
/// requests to any address that the page names, and with the device's cookies: a link or an image of another site, even
/// of another port of this host, can send a plain read to any server page, and a form of it a POST. Only the headers
/// that the browser writes itself say where the page came from.

namespace qd {

/// The value of the program's registry key that lists further names and addresses by which the device is reached
/// (through a forwarded port, or a name of the site's own), joined by commas or blanks.
constexpr std::string_view ownHostNamesValue = "WebHostNames";

/// Nothing when the request may be served. Otherwise the refusal: 421 for a request that could change something, or a
/// login, that names another host than the device, 403 for one that could change something and that the browser says
/// comes from another site, 405 for a plain read of a server page that may change something. A server page is taken
/// to change something unless it is named as one that only reads.
std::optional<kit::Response> refusalOf(const kit::Request& request);

/// A request to one of the pages whose work grows with the records, files or package that they are asked for. However
/// many of those run, the server keeps a worker for the others, such as a read of a register.
bool takesLong(const kit::Request& request);

} // namespace qd
