/*
 * Gives Lua scripts the globals `request` and `response`, whose functions read the request being
 * served and fill its answer. Interpreter::serve creates an Exchange, which registers itself for
 * its thread; the functions find it through exchange(), and serve moves the response out once the
 * script has ended without an error. The two Lua tables hold no state of a request, so all scripts
 * share them. Scripts call with a colon, which makes the table argument 1 and the first real
 * argument number 2.
 */
#include "kit/LuaLibraries.h"
#include "kit/Multipart.h"

namespace qd::kit {
namespace {

constexpr size_t longestPageOutput = 1 << 20;

// One for each thread, because a script gives up its turn while it sleeps or reads a body, and
// another thread may then serve its own request in the same Lua state.
thread_local Exchange* currentExchange = nullptr;

Exchange& exchange()
{
    // Reached when a script runs outside a request, as through Interpreter::runScript at a time
    // when its thread has no Exchange.
    if (!currentExchange)
        throw std::runtime_error("no request is being served");
    return *currentExchange;
}

int requestMethod(lua_State* lua)
{
    // pushText returns how many values it pushed, which is what Lua expects back as the number of
    // results.
    return pushText(lua, exchange().request.method);
}

int requestUri(lua_State* lua)
{
    return pushText(lua, exchange().request.path);
}

int requestIsSecure(lua_State* lua)
{
    return pushBoolean(lua, exchange().request.isSecure);
}

int requestHeader(lua_State* lua)
{
    // Request keeps header names in lower case, so the script's spelling is lowered to match:
    // "Content-Type" finds "content-type".
    return pushText(lua, findField(exchange().request.headers, toLower(checkText(lua, 2))));
}

int requestData(lua_State* lua)
{
    return pushText(lua, findRequestValue(exchange().request.data, checkText(lua, 2)));
}

int requestCookie(lua_State* lua)
{
    return pushText(lua, findField(exchange().request.cookies(), checkText(lua, 2)));
}

/// request:multipart(begin, data) calls begin(name, file name or nil) for each part and data(bytes) for its content.
/// True when the body was whole; false at once when a callback returns false.
int requestMultipart(lua_State* lua)
{
    constexpr int beginArgument = 2;
    constexpr int dataArgument = 3;
    bool wanted = true;
    const auto callBack = [&](int function, std::string_view first, std::optional<std::string_view> second) {
        // One piece can hold several parts, so the parser may still report some after a callback
        // has refused; those are dropped here.
        if (!wanted)
            return;
        lua_pushvalue(lua, function);
        lua_call(lua, pushText(lua, first) + pushText(lua, second), 1);
        // A callback that returns nothing yields nil and counts as consent, so only an explicit
        // false stops the reading.
        wanted = lua_isnil(lua, -1) || lua_toboolean(lua, -1);
        lua_pop(lua, 1);
    };
    const Request& request = exchange().request;
    MultipartParser parser(request.header("content-type"),
                           {[&](const auto& part) { callBack(beginArgument, part.name, part.fileName); },
                            [&](std::string_view data) { callBack(dataArgument, data, std::nullopt); }});
    while (wanted && !parser.isBroken()) {
        std::string piece;
        {
            // Other scripts run while this one waits for the network. The scope must close before
            // the parser is fed, since feeding calls back into Lua. Its end also restarts the
            // turn's clock, so a slow upload does not use up the script's time.
            const Interpreter::Unlocked whileReading(lua);
            // A failed connection looks like the end of the body here; isComplete then tells a
            // whole body from one cut short.
            piece = request.readBody().value_or("");
        }
        if (piece.empty())
            break;
        parser.feed(piece);
    }
    return pushBoolean(lua, wanted && parser.isComplete());
}

int responseWrite(lua_State* lua)
{
    std::string& body = exchange().response.body;
    for (int argument = 2; argument <= lua_gettop(lua); ++argument) {
        // A text is written as it stands, without a look for a __tostring of its own (strings share one metatable).
        const bool isText = lua_type(lua, argument) == LUA_TSTRING;
        size_t size = 0;
        const char* text = isText ? lua_tolstring(lua, argument, &size) : luaL_tolstring(lua, argument, &size);
        // Counts the whole page so far, not this call alone: after 1,048,000 bytes, 576 more still
        // fit and 577 throw. Arguments already appended by the same call stay in the body.
        if (body.size() + size > longestPageOutput)
            throw std::length_error("the page is too long");
        body.append(text, size);
        // luaL_tolstring leaves its text on the stack. It has to stay until it is appended, and
        // then go: the loop reads the stack's top again each time and would take it for a further
        // argument, writing 5 as "55".
        if (!isText)
            lua_pop(lua, 1);
    }
    return 0;
}

int responseSetHeader(lua_State* lua)
{
    exchange().response.setHeader(checkText(lua, 2), checkText(lua, 3));
    return 0;
}

/// response:setcookie(name, value or nil, {domain=, secure=, samesite=})
int responseSetCookie(lua_State* lua)
{
    constexpr int options = 4;
    // The table is required even when empty, and a deletion has to pass its nil:
    // response:setcookie("sid", nil, {}).
    luaL_checktype(lua, options, LUA_TTABLE);
    Cookie cookie{.name = std::string(checkText(lua, 2))};
    if (!lua_isnil(lua, 3))
        cookie.value = checkText(lua, 3);
    lua_getfield(lua, options, "domain");
    cookie.domain = luaL_optstring(lua, -1, "");
    lua_getfield(lua, options, "secure");
    cookie.isSecure = lua_toboolean(lua, -1);
    lua_getfield(lua, options, "samesite");
    cookie.isSameSiteOnly = lua_toboolean(lua, -1);
    exchange().response.setCookie(cookie);
    return 0;
}

int responseRedirect(lua_State* lua)
{
    Response& response = exchange().response;
    // Set before the status, so that a refused address does not leave a 302 without a Location.
    // The script runs on afterwards.
    response.setHeader("Location", checkText(lua, 2));
    response.status = Status::Found;
    return 0;
}

/// response:sendfile(io, name) is false when there is no such file.
int responseSendFile(lua_State* lua)
{
    auto response = Response::ofFile(*LuaIo::check(lua, 2), checkText(lua, 3), exchange().request);
    // Replaces the whole response, with any cookies, headers and text set before; a missing file
    // leaves it untouched. The result is also true for a 304, and for the 500 of a file that
    // cannot be opened.
    if (response)
        exchange().response = std::move(*response);
    return pushBoolean(lua, response.has_value());
}

constexpr luaL_Reg requestMethods[] = {
    {"method", guarded<requestMethod>},       {"uri", guarded<requestUri>},
    {"issecure", guarded<requestIsSecure>},   {"header", guarded<requestHeader>},
    {"data", guarded<requestData>},           {"cookie", guarded<requestCookie>},
    {"multipart", guarded<requestMultipart>}, {},
};
constexpr luaL_Reg responseMethods[] = {
    {"write", guarded<responseWrite>},         {"setheader", guarded<responseSetHeader>},
    {"setcookie", guarded<responseSetCookie>}, {"sendredirect", guarded<responseRedirect>},
    {"sendfile", guarded<responseSendFile>},   {},
};

} // namespace

// Plain text unless a page says otherwise, so that no browser runs what somebody has written into a register.
Exchange::Exchange(const Request& served)
    : request(served), response{
                           .headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}}}
{
    // Exchanges on one thread must not nest: the destructor clears the pointer instead of
    // restoring an earlier one.
    currentExchange = this;
}

Exchange::~Exchange()
{
    // Without this, a later script on the thread would reach an Exchange that no longer exists
    // instead of getting the error from exchange().
    currentExchange = nullptr;
}

void openHttpLibrary(lua_State* lua)
{
    luaL_newlib(lua, requestMethods);
    lua_setglobal(lua, "request");
    luaL_newlib(lua, responseMethods);
    lua_setglobal(lua, "response");
}

} // namespace qd::kit
