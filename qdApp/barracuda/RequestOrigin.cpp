#include "barracuda/RequestOrigin.h"

#include "platform/LetterCase.h"

#include <algorithm>

namespace qd {
namespace {

constexpr std::string_view readingMethods[] = {"GET", "HEAD", "OPTIONS"};
constexpr std::string_view serverPageEnding = ".lsp";

enum PageTrait : u8 {
    /// Changes nothing, so that a plain read and a link of another site may reach it. Any other server page, the
    /// device's own and any that a content folder adds, answers only a POST from the device's own pages. The
    /// landing page opens a session as any visitor would get it (none when a login is asked), and the addresses
    /// of the page manager only lead to it; a typed address or a link of another site must reach them.
    onlyReads = 1,
    /// Its work grows with the records, files or package that it is asked for.
    longWork = 2,
};

struct PageTraits {
    std::string_view path; ///< in the letter case of the canonical path
    u8 traits;
};

constexpr PageTraits serverPageTraits[] = {
    {"/lsp/localhost.lsp", onlyReads},
    {"/appmgr/configure.lsp", onlyReads},
    {"/appmgr/help.lsp", onlyReads},
    {"/appmgr/application-list.lsp", onlyReads},
    {"/appmgr/new-application.lsp", onlyReads},
    {"/lsp/getdevicedetail.lsp", onlyReads},
    {"/lsp/getconfiguration.lsp", onlyReads},
    {"/lsp/validateusersession.lsp", onlyReads},
    {"/lsp/verifyadminuser.lsp", onlyReads},
    {"/lsp/getvaluesfromregister.lsp", onlyReads},
    {"/lsp/getappslot.lsp", onlyReads},
    {"/lsp/getboardtype.lsp", onlyReads},
    {"/lsp/getcurrentactivealarms.lsp", onlyReads | longWork},
    {"/lsp/getunacknowledgedalarms.lsp", onlyReads | longWork},
    {"/lsp/getcurrentalarmlog.lsp", onlyReads | longWork},
    {"/lsp/getcurrenthighestseverity.lsp", onlyReads},
    {"/lsp/gethighestseveritytankalarm.lsp", onlyReads},
    {"/lsp/getevents.lsp", onlyReads | longWork},
    {"/lsp/collectdailytubedata.lsp", onlyReads | longWork},
    {"/lsp/collectlogtubedata.lsp", onlyReads | longWork},
    {"/lsp/collecteventtubedata.lsp", onlyReads | longWork},
    {"/lsp/gettuberecval.lsp", onlyReads | longWork},
    {"/lsp/getalltubesrecval.lsp", onlyReads | longWork},
    {"/lsp/getalltubesdayrecval.lsp", onlyReads | longWork},
    {"/lsp/calgettube.lsp", onlyReads},
    {"/lsp/getpacketlogdata.lsp", onlyReads},
    {"/lsp/getdirectoryfilelist.lsp", onlyReads},
    {"/lsp/getrequestblocksregmapsdata.lsp", onlyReads | longWork},
    {"/lsp/readfile.lsp", onlyReads | longWork},
    {"/lsp/getallxmlchangetime.lsp", onlyReads},
    {"/lsp/listtrendfiles.lsp", onlyReads},
    {"/lsp/readtrendfile.lsp", onlyReads},
    {"/lsp/gettrendvariablenames.lsp", onlyReads},
    {"/lsp/gettrenddata.lsp", onlyReads | longWork},
    {"/lsp/handlepost.lsp", longWork},
};

bool isPlainRead(const kit::Request& request)
{
    return std::ranges::any_of(readingMethods,
                               [&](std::string_view method) { return equalsIgnoreCase(method, request.method); });
}

bool hasTrait(std::string_view path, PageTrait trait)
{
    return std::ranges::any_of(serverPageTraits, [&](const PageTraits& page) {
        return (page.traits & trait) != 0 && equalsIgnoreCase(page.path, path);
    });
}

/// Every file of that ending runs as a page, wherever it lies.
bool mayChangeState(std::string_view path)
{
    return endsWithIgnoreCase(path, serverPageEnding) && !hasTrait(path, onlyReads);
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

/// True when the browser says that the page that sent it came from another address, port or scheme. A client that
/// says nothing, such as a program or a typed address, is taken to be the device's own.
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

} // namespace

std::optional<kit::Response> refusalOf(const kit::Request& request)
{
    const bool changesState = !isPlainRead(request) || mayChangeState(request.path);
    if (changesState && isFromAnotherSite(request))
        return kit::Response::error(kit::Status::Forbidden);
    if (!isPlainRead(request) || !mayChangeState(request.path))
        return std::nullopt;
    kit::Response refusal = kit::Response::error(kit::Status::MethodNotAllowed);
    refusal.setHeader("Allow", "POST");
    return refusal;
}

bool takesLong(const kit::Request& request)
{
    return hasTrait(request.path, longWork);
}

} // namespace qd
