#include "barracuda/Host.h"
#include "barracuda/WebApps.h"
#include "fuzz/targets/Targets.h"
#include "platform/Board.h"
#include "qdCommon/Text.h"
#include "support/HttpClient.h"
#include "support/TestDevice.h"

#include <array>

namespace qd::fuzz {
namespace {

/// The pages that log in, hand out, check, refresh and end sessions.
constexpr std::array<std::string_view, 6> sessionPages = {
    "/lsp/Authenticate.lsp",        "/lsp/Localhost.lsp",          "/lsp/LogOut.lsp",
    "/lsp/ValidateUserSession.lsp", "/lsp/RefreshUserSession.lsp", "/lsp/VerifyAdminUser.lsp",
};
constexpr std::array<std::string_view, 4> peers = {"127.0.0.1", "127.0.0.2", "10.1.2.3", "::1"};
/// The last one is taken from the input.
constexpr std::array<std::string_view, 4> hostNames = {"127.0.0.1:8080", "localhost", "evil.example:8080", ""};

/// A device that serves its built-in pages, without a socket.
class WebDevice {
public:
    WebDevice()
    {
        device_.options().portOffset = test::HttpClient::freePortOffset();
        device_.restart();
        device_.addApp(AppType::Web);
        device_.stepUntil([this] { return serve(kit::Request{.path = "/"}).status != kit::Status::ServiceUnavailable; },
                          300);
    }

    kit::Response serve(kit::Request request) { return board().part<WebServerHost>().serveInProcess(request); }

private:
    test::TestDevice device_{addWebApps};
};

/// Up to the next line break.
std::string takeLine(Input& input)
{
    std::string line;
    while (input) {
        const char c = input.take<char>();
        if (c == '\n')
            break;
        line += c;
    }
    return line;
}

bool isLoginOrLanding(std::string_view path)
{
    return path == sessionPages[0] || path == sessionPages[1];
}

} // namespace

/// A request to a page of the sessions and the login, from a few addresses and under any name: whatever it holds, no
/// cookie names a domain, and no session is handed out under a name that is not the device's own.
Target webSessions()
{
    const auto device = std::make_shared<WebDevice>();
    return [device](ConstBytes bytes) {
        Input input(bytes);
        const auto choice = input.take<u8>();
        const auto flags = input.take<u8>();
        kit::Request request{
            .method = (flags & 1) != 0 ? "GET" : "POST",
            .path = std::string(sessionPages[choice % sessionPages.size()]),
            .isSecure = (flags & 2) != 0,
            .peer = std::string(peers[(flags >> 2) % peers.size()]),
            .local = "127.0.0.1",
        };
        const auto namedHost = hostNames[(flags >> 4) % hostNames.size()];
        const std::string host = namedHost.empty() ? takeLine(input) : std::string(namedHost);
        for (const char* name : {"host", "cookie", "origin"})
            if (std::string value = name == std::string_view("host") ? host : takeLine(input); !value.empty())
                request.headers.emplace_back(name, std::move(value));
        const auto rest = input.takeBytes(bytes.size());
        request.data = kit::parseForm(asText(rest));

        const kit::Response response = device->serve(std::move(request));
        const std::string head = response.head(false, 0);
        require(toLower(head).find("domain=") == std::string::npos, "a cookie that names a domain");
        if (namedHost.starts_with("evil") && isLoginOrLanding(sessionPages[choice % sessionPages.size()]))
            require(head.find("sessionId=") == head.npos, "a session under another's name");
    };
}

} // namespace qd::fuzz
