#include "barracuda/RequestOrigin.h"

#include "platform/LetterCase.h"

#include <algorithm>
#include <span>

namespace qd {
namespace {

constexpr std::string_view readingMethods[] = {"GET", "HEAD", "OPTIONS"};

/// In the letter case of the canonical path.
constexpr std::string_view pagesThatChangeState[] = {
    "/lsp/authenticate.lsp",   "/lsp/logout.lsp",          "/lsp/setvaluesinregister.lsp", "/lsp/handlepost.lsp",
    "/lsp/deletetmpfiles.lsp", "/lsp/setapplications.lsp", "/lsp/settrendfiles.lsp",       "/lsp/setdatapoints.lsp",
};

constexpr std::string_view serverPages = "/lsp/";
constexpr std::string_view pagesWithoutCheck[] = {"/lsp/localhost.lsp", "/lsp/getconfiguration.lsp",
                                                  "/lsp/getdevicedetail.lsp"};

bool isOneOf(std::span<const std::string_view> pages, std::string_view path)
{
    return std::ranges::any_of(pages, [&](std::string_view page) { return equalsIgnoreCase(page, path); });
}

/// "host" or "host:port" with the port left out where it is the scheme's own.
std::string withoutDefaultPort(std::string_view authority, bool isSecure)
{
    const std::string_view defaultPort = isSecure ? ":443" : ":80";
    if (endsWithIgnoreCase(authority, defaultPort))
        authority.remove_suffix(defaultPort.size());
    return std::string(authority);
}

/// Whether "scheme://authority..." names the server that the request reached, by the request's own Host header.
bool isOwnAddress(std::string_view url, const kit::Request& request)
{
    const std::string_view scheme = request.isSecure ? "https://" : "http://";
    if (!startsWithIgnoreCase(url, scheme))
        return false;
    url.remove_prefix(scheme.size());
    const std::string_view authority = url.substr(0, url.find_first_of("/?#"));
    const std::string_view host = request.header("host");
    return !host.empty() && equalsIgnoreCase(withoutDefaultPort(authority, request.isSecure),
                                             withoutDefaultPort(host, request.isSecure));
}

} // namespace

bool changesState(const kit::Request& request)
{
    const auto isPlainRead = [&](std::string_view method) { return equalsIgnoreCase(method, request.method); };
    return std::ranges::none_of(readingMethods, isPlainRead) || isOneOf(pagesThatChangeState, request.path);
}

bool isFromAnotherSite(const kit::Request& request)
{
    // Fetch metadata comes even where the page keeps its address to itself, as for an image or a link.
    const std::string_view site = request.header("sec-fetch-site");
    if (equalsIgnoreCase(site, "cross-site") || equalsIgnoreCase(site, "same-site"))
        return true;
    if (const auto origin = kit::findField(request.headers, "origin"))
        return !isOwnAddress(*origin, request);
    if (const auto referer = kit::findField(request.headers, "referer"))
        return !isOwnAddress(*referer, request);
    return false;
}

} // namespace qd

namespace qd {

bool checksLoginOrSession(const kit::Request& request)
{
    return startsWithIgnoreCase(request.path, serverPages) && !isOneOf(pagesWithoutCheck, request.path);
}

} // namespace qd
