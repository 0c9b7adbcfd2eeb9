#include "kit/LuaLibraries.h"
#include "platform/Board.h"
#include "platform/Sockets.h"

#include <cctype>
#include <limits>

namespace qd::kit {
namespace {

using LuaIdentity = LuaObject<std::unique_ptr<Identity>>;
using LuaTlsContext = LuaObject<TlsContext>;
using LuaListener = LuaObject<std::unique_ptr<Listener>>;

/// The host's port for the device's port in the first argument.
u16 checkHostPort(lua_State* lua)
{
    const lua_Number port = luaL_checknumber(lua, 1) + board().options().portOffset;
    luaL_argcheck(lua, port >= 1 && port <= std::numeric_limits<u16>::max(), 1, "no such port");
    return static_cast<u16>(port);
}

int hostPort(lua_State* lua)
{
    return pushNumber(lua, checkHostPort(lua));
}

/// ba.create.sharkcert(io, certificate name, key name)
int createIdentity(lua_State* lua)
{
    Io& io = *LuaIo::check(lua);
    const auto certificate = io.readAll(checkText(lua, 2));
    const auto key = io.readAll(checkText(lua, 3));
    std::optional<Identity> identity;
    if (certificate && key)
        identity = {*certificate, *key};
    else if (!certificate && !key)
        identity = Interpreter::of(lua).settings().deviceIdentity();
    return LuaIdentity::push(lua, identity ? std::make_unique<Identity>(*identity) : nullptr,
                             "cannot read the certificate or its key");
}

/// ba.create.sharkssl(certificate)
int createTlsContext(lua_State* lua)
{
    return LuaTlsContext::push(lua, makeTlsContext(*LuaIdentity::check(lua)), "unusable certificate or key");
}

/// ba.create.servcon(port [, TLS context])
int createListener(lua_State* lua)
{
    const u16 port = checkHostPort(lua);
    const TlsContext tls = lua_isnoneornil(lua, 2) ? nullptr : LuaTlsContext::check(lua, 2);
    const auto devicePort = static_cast<u16>(luaL_checkinteger(lua, 1));
    const std::string_view service = tls ? "web, HTTPS" : "web";
    try {
        auto listener = Interpreter::of(lua).server().listen(board().options().listenAddress, port, tls);
        tellListening(devicePort, service);
        return LuaListener::push(lua, std::move(listener), "");
    } catch (const std::runtime_error& failure) {
        // The message ends in the host's own text, after the address.
        const std::string_view text = failure.what();
        std::string why(text.substr(text.rfind(": ") == text.npos ? 0 : text.rfind(": ") + 2));
        if (!why.empty())
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        tellCannotListen(devicePort, service, why);
        return pushFailure(lua, failure.what());
    }
}

constexpr luaL_Reg noMethods[] = {{}};
constexpr luaL_Reg listenerMethods[] = {{"close", LuaListener::close}, {}};
constexpr luaL_Reg makers[] = {
    {"sharkcert", guarded<createIdentity>},
    {"sharkssl", guarded<createTlsContext>},
    {"servcon", guarded<createListener>},
    {},
};

} // namespace

void openListenerLibrary(lua_State* lua)
{
    LuaIdentity::define(lua, noMethods);
    LuaTlsContext::define(lua, noMethods);
    LuaListener::define(lua, listenerMethods);
    lua_pushcfunction(lua, hostPort);
    lua_setfield(lua, -2, "hostport");
    luaL_newlib(lua, makers);
    lua_setfield(lua, -2, "create");
}

} // namespace qd::kit
