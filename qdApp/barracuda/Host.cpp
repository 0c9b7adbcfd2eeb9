#include "barracuda/Host.h"

#include "barracuda/Binding.h"
#include "barracuda/RequestOrigin.h"
#include "barracuda/Trace.h"
#include "barracuda/WebApps.h"
#include "framework/AppCatalog.h"
#include "framework/AppTable.h"
#include "framework/Registers.h"
#include "framework/Runtime.h"
#include "framework/Services.h"
#include "kit/LuaSupport.h"
#include "platform/Board.h"
#include "platform/BoardFiles.h"
#include "platform/Console.h"
#include "platform/LetterCase.h"
#include "platform/Sockets.h"
#include "qdCommon/Files.h"
#include "qdCommon/NamedThreads.h"
#include "web/Api.h"
#include "web/Content.h"
#include "web/LoginThrottle.h"
#include "web/Sessions.h"
#include "web/Statistics.h"

#include <algorithm>
#include <fmt/format.h>

namespace qd {
namespace {

constexpr u16 noPort = 0;
constexpr u16 plainPort = 80;
constexpr u16 securePort = 443;

constexpr Milliseconds slotPause = 100;
constexpr u8 hostPriority = 245;
constexpr u8 normalPriority = 251;
constexpr u8 belowNormalPriority = 252;
constexpr size_t leastConnections = 32;
constexpr size_t connectionsBeyondWorkers = 3;

constexpr std::string_view contentFolder = "\\flash\\web";
/// Only its presence counts: the pages lie beside it.
constexpr std::string_view contentMarker = "\\flash\\web\\Webcontent.zip";
constexpr char configScript[] = ".config";
constexpr char portScript[] = "ManageServerCons.lsp";
/// The one page that takes a password, in the letter case of the canonical path.
constexpr std::string_view loginPage = "/lsp/authenticate.lsp";
constexpr std::string_view serverPageEnding = ".lsp";

constexpr std::string_view certificateFile = "cacert.pem";
constexpr std::string_view keyFile = "cakey.pem";

/// Made at the device's first start and kept with the board, where no URL and no script can reach.
std::optional<kit::Identity> deviceIdentity()
{
    const auto certificate = readBoardFile(certificateFile);
    const auto key = readBoardFile(keyFile);
    if (certificate && key)
        return kit::Identity{*certificate, *key};
    const auto made = kit::makeIdentity("Quendaris");
    // The key comes last, so a power cut in between leaves no pair that doesn't match.
    if (made && writeBoardFile(certificateFile, made->certificate, BoardFileKind::Durable))
        writeBoardFile(keyFile, made->key, BoardFileKind::Secret);
    return made;
}

std::shared_ptr<kit::Io> openContent(WebContentSource source)
{
    const bool isBuiltIn = source == WebContentSource::BuiltIn;
    const auto content = isBuiltIn ? kit::openZipIo(webContentArchive()) : kit::openDiskIo(contentFolder);
    if (!content && !isBuiltIn)
        webServerTraceWrite(fmt::format("Cannot set DiskIo to {} directory: not found\n", contentFolder));
    if (!content)
        webServerFatalError(isBuiltIn ? WebFault::ContentArchive : WebFault::ContentFolder);
    return content;
}

bool runStartScript(kit::Interpreter& interpreter, const std::string& name)
{
    const auto error = interpreter.runScript(name);
    if (error) {
        webServerTraceWrite(fmt::format("{} error: {}.\n", name, *error));
        webServerFatalError(WebFault::StartScript);
    }
    return !error;
}

/// Whether the port script ran and left the function that opens the ports. A failing ".config" is told, and the
/// start goes on without what it did not set up.
bool runStartScripts(kit::Interpreter& interpreter, kit::Io& content)
{
    if (content.stat(configScript))
        runStartScript(interpreter, configScript);
    if (!runStartScript(interpreter, portScript))
        return false;
    bool opensPorts = false;
    interpreter.call([&](lua_State* lua) {
        lua_getglobal(lua, "manageServerConnections");
        opensPorts = lua_isfunction(lua, -1);
    });
    if (!opensPorts)
        webServerTraceWrite(fmt::format("{} error: it defines no manageServerConnections.\n", portScript));
    return opensPorts;
}

/// A session number as the pages take it: plain decimal digits.
std::optional<WebSessionId> sessionNumber(std::string_view text)
{
    constexpr size_t mostDigits = 16;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || text.size() > mostDigits || !std::ranges::all_of(text, isDigit))
        return std::nullopt;
    return parseInt64(text);
}

/// True when the request names a session, by its cookies or by its values (as the pages that check or end one read
/// it), that is not live.
bool namesDeadSession(const kit::Request& request)
{
    const kit::Fields& cookies = request.cookies();
    const auto isDead = [](std::optional<std::string_view> user, std::optional<std::string_view> id) {
        const auto number = id ? sessionNumber(*id) : std::nullopt;
        return id && (!number || !isLiveWebSession(user.value_or(""), *number));
    };
    return isDead(kit::findField(cookies, "uname"), kit::findField(cookies, "sessionId")) ||
           isDead(kit::findRequestValue(request.data, "userName"), kit::findRequestValue(request.data, "sessionId"));
}

/// How long a request waits before a worker serves it, or nothing when it is refused: a login by the count of wrong
/// passwords, a server page that names a session that is not live by the count of wrong sessions. A live session is
/// never held up by what its address did, nor is a file. The user is read as the login page reads it, by either
/// spelling of its name, or a guesser could spell his way around the count.
std::optional<Milliseconds> turnOf(const kit::Request& request)
{
    LoginTurn turn;
    if (equalsIgnoreCase(request.path, loginPage))
        turn = takeLoginTurn(request.peer, kit::findRequestValue(request.data, "userName").value_or(""));
    else if (endsWithIgnoreCase(request.path, serverPageEnding) && namesDeadSession(request))
        turn = takeSessionTurn(request.peer);
    return turn.isRefused ? std::nullopt : std::optional(turn.wait);
}

/// Where the ports that the trace names by the device's numbers listen on the host, as " (127.0.0.1:8080)".
std::string hostPortsText(u16 httpPort, u16 httpsPort)
{
    if (httpPort == noPort && httpsPort == noPort)
        return {};
    if (httpsPort == noPort)
        return fmt::format(" ({})", hostAddressOf(httpPort));
    if (httpPort == noPort)
        return fmt::format(" ({})", hostAddressOf(httpsPort));
    return fmt::format(" ({}, {})", hostAddressOf(httpPort), hostAddressOf(httpsPort));
}

} // namespace

void addWebApps(AppCatalog& catalog)
{
    catalog.makers[AppType::Web] = [](const AppSetup& setup) {
        return AppCatalog::make<CqdwebApp>(setup, board().part<WebServerHost>());
    };
}

void WebServerHost::startWebServer()
{
    const MutexLock lock(portsMutex_);
    appWantsPorts_ = true;
    if (!hasThread_)
        hasThread_ = createNamedThread(
                         "VURav Ezovuv", hostPriority, [this] { webServerThread(); }, Waits::OnHost) != 0;
    openPorts(isHttpsEnabled());
}

void WebServerHost::closePorts()
{
    const MutexLock lock(portsMutex_);
    appWantsPorts_ = false;
    webHttpsMode_ = false;
    callManageServerConnections(noPort, noPort);
}

void WebServerHost::reopenPorts()
{
    const MutexLock lock(portsMutex_);
    openPorts(isHttpsEnabled());
}

void WebServerHost::webServerSetConnectionMode(bool withHttps)
{
    const MutexLock lock(portsMutex_);
    if (!withHttps || !webHttpsOpened_)
        openPorts(withHttps);
}

void WebServerHost::openPorts(bool withHttps)
{
    if (!appWantsPorts_)
        return;
    webHttpsMode_ = webHttpsOpened_ = withHttps;
    callManageServerConnections(plainPort, withHttps ? securePort : noPort);
    if (!withHttps && started_)
        tellConsoleOnce("https", fmt::format("HTTPS is off; writing 1 to {}.{}.{} switches it on, on {}",
                                             webAppGetSlot(), WebRegister::httpsEnabled.array,
                                             WebRegister::httpsEnabled.index, hostAddressOf(securePort)));
}

void WebServerHost::callManageServerConnections(u16 httpPort, u16 httpsPort)
{
    if (!started_)
        return;
    const auto error = interpreter_->call([&](lua_State* lua) {
        lua_getglobal(lua, "manageServerConnections");
        lua_call(lua, kit::pushNumber(lua, httpPort) + kit::pushNumber(lua, httpsPort), 2);
        webServerPrint(lua_toboolean(lua, 1)
                           ? fmt::format("OK. Ports {}:{}{}\n", httpPort, httpsPort, hostPortsText(httpPort, httpsPort))
                           : fmt::format("Operation failed: {}\n", luaL_tolstring(lua, 2, nullptr)));
    });
    if (error)
        webServerPrint(fmt::format("Script failed:{}\n", *error));
}

void WebServerHost::webServerThread()
{
    // An app enters its slot only after it has started this thread.
    do {
        if (!waitStartGate(0) || !sleepMs(slotPause))
            return;
    } while (countAppsOfType(AppType::Web) == 0);
    requestWebXmlRefresh();
    webSessionsInit();
    initHttpStatistics();
    ensureWebUserFile();
    warnOfDefaultWebPassword(board().options().listenAddress);
    deviceIdentity();
    webServerMain();
}

void WebServerHost::webServerMain()
{
    auto source = fileExists(contentMarker, PathKind::Absolute) ? WebContentSource::Folder : WebContentSource::BuiltIn;
    const auto server = webServerCreateHttpServer(source);
    if (!startContent(*server, source) && source == WebContentSource::Folder) {
        // Content that cannot start would leave the device without pages, and so without the page that replaces it.
        webServerTraceWrite(
            fmt::format("The content of {} cannot start: serving the built-in content.\n", contentFolder));
        source = WebContentSource::BuiltIn;
        startContent(*server, source);
    }
    if (!interpreter_)
        return;
    markWebAppStarted();

    sleepMs(forever); // until the program ends; the kit's threads do the serving

    server->stopServing();
    const MutexLock lock(portsMutex_);
    started_ = false;
    interpreter_.reset();
}

bool WebServerHost::startContent(kit::Server& server, WebContentSource source)
{
    interpreter_.reset();
    writeRegU32(WebRegister::contentSource.in(webAppGetSlot()), static_cast<u32>(source));
    const auto content = openContent(source);
    return content && createInterpreter(server, content, source) && runStartScripts(*interpreter_, *content);
}

void WebServerHost::markWebAppStarted()
{
    const MutexLock lock(portsMutex_);
    started_ = true;
    if (appWantsPorts_)
        openPorts(isHttpsEnabled());
    else
        closePorts();
}

std::unique_ptr<kit::Server> WebServerHost::webServerCreateHttpServer(WebContentSource source)
{
    const size_t workers = std::max<u16>(static_cast<u16>(getWebAppConfigWord()), 1);
    const kit::ServerSettings settings{
        .workers = workers,
        .workerPriority = source == WebContentSource::BuiltIn ? normalPriority : belowNormalPriority,
        .connections = std::max(leastConnections, workers + connectionsBeyondWorkers),
        // No page of the device may be shown inside another's, where a click on it could be taken for another.
        .headersOfEveryResponse = {{"X-Frame-Options", "DENY"}, {"Content-Security-Policy", "frame-ancestors 'none'"}},
    };
    kit::ServerHooks hooks{
        .serve = [this](const kit::Request& request) { return serve(request); },
        .acceptsTls = [this] { return httpsAcceptHook(); },
        .waitBeforeServing = turnOf,
        .isQuick = [](const kit::Request& request) { return !takesLong(request); },
        .onRequest = countHttpRequest,
        .onResponse =
            [this](kit::Status status, std::string_view head) {
                countHttpResponse(static_cast<unsigned>(status));
                if (tracesResponses_)
                    webServerTraceWrite(fmt::format("\nResponse:\n<{}>\n", kit::withoutCookieValues(head)));
            },
    };
    return std::make_unique<kit::Server>(settings, std::move(hooks));
}

bool WebServerHost::createInterpreter(kit::Server& server, const std::shared_ptr<kit::Io>& content,
                                      WebContentSource source)
{
    kit::InterpreterSettings settings{
        .content = content,
        .hiddenNames = {"certs", "manageservercons.lsp", "webcontent.zip"},
        // A page of another site, or of another port of this host, may send the browser here, cookies and all.
        .refusal = refusalOf,
        .deviceIdentity = deviceIdentity,
        .print = webServerPrint,
        .trace = webServerTraceWrite,
        .traceResponses = [this](bool on) { tracesResponses_ = on; },
    };
    try {
        interpreter_ = std::make_unique<kit::Interpreter>(server, std::move(settings));
    } catch (const std::runtime_error&) {
        webServerTraceWrite("Error in creating Lua virtual machine");
        return false;
    }
    interpreter_->call(luaopen_qdLuaBinding);
    if (source == WebContentSource::BuiltIn)
        interpreter_->addIo("disk", kit::openDiskIo("\\"));
    return true;
}

kit::Response WebServerHost::serveInProcess(const kit::Request& request)
{
    {
        const MutexLock lock(portsMutex_);
        if (!started_)
            return kit::Response::error(kit::Status::ServiceUnavailable);
    }
    return turnOf(request) ? serve(request) : kit::Response::error(kit::Status::TooManyRequests);
}

kit::Response WebServerHost::serve(const kit::Request& request)
{
    const kit::Fields& cookies = request.cookies();
    const WebCaller caller(kit::findField(cookies, "uname").value_or(""),
                           sessionNumber(kit::findField(cookies, "sessionId").value_or("")).value_or(noWebSession),
                           request.peer);
    return interpreter_->serve(request);
}

} // namespace qd
