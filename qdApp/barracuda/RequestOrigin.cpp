#include "barracuda/RequestOrigin.h"

#include "platform/LetterCase.h"
#include "platform/Network.h"
#include "platform/Registry.h"
#include "platform/Sockets.h"

#include <algorithm>

namespace qd {
namespace {

constexpr std::string_view readingMethods[] = {"GET", "HEAD", "OPTIONS"};
constexpr std::string_view serverPageEnding = ".lsp";
/// Opens a session, with no password while the login is off: it is a login, and answered as one.
constexpr std::string_view landingPage = "/lsp/localhost.lsp";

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

/// The name or address of a Host header, without its port, the brackets of an IPv6 address or a final dot.
std::string_view hostNameOf(std::string_view host)
{
    if (host.starts_with('[')) {
        const size_t end = host.find(']');
        return end == std::string_view::npos ? std::string_view() : host.substr(1, end - 1);
    }
    if (std::ranges::count(host, ':') == 1)
        host = host.substr(0, host.find(':'));
    if (host.ends_with('.'))
        host.remove_suffix(1);
    return host;
}

/// True when `name` is one in a list of names and addresses joined by commas or blanks.
bool isListed(std::string_view name, std::string_view list)
{
    constexpr std::string_view separators = ", \t";
    while (!list.empty()) {
        const size_t end = std::min(list.find_first_of(separators), list.size());
        if (end > 0 && equalsIgnoreCase(hostNameOf(list.substr(0, end)), name))
            return true;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

/// Whether the request names the device by one of its own names or addresses: loopback, the address on which the
/// request came, the addresses and the host name that the device is given, and the names that the owner lists. A page
/// of another site whose name is made to lead here (DNS rebinding) is of the same origin to the browser, and sends
/// its own name; no other header tells it apart.
bool isOwnHost(const kit::Request& request)
{
    const std::string_view name = hostNameOf(request.header("host"));
    if (name.empty())
        return false;
    const auto isRegistered = [&](std::string_view key, std::string_view value) {
        const auto text = registry().text(key, value);
        return text && isListed(name, *text);
    };
    return isLoopbackHost(name) || equalsIgnoreCase(name, request.local) ||
           equalsIgnoreCase(name, network().hostName()) || isRegistered(RegistryKey::tcpIp, "IpAddress") ||
           isRegistered(RegistryKey::tcpIp, "DhcpIPAddress") || isRegistered(RegistryKey::program, ownHostNamesValue);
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
    if ((changesState || equalsIgnoreCase(request.path, landingPage)) && !isOwnHost(request))
        return kit::Response::error(kit::Status::MisdirectedRequest);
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
