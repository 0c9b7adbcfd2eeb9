<?lsp
local session = require("session")
local user, id = session.givenName(request:data("userName")), session.number(request:data("sessionId"))
if not user or not id then
    session.deleteCookies("sessionId", "uname")
    response:write(session.NOT_VALID)
elseif not qdLuaBinding.webAppIsUserSessionValid(user, id) then
    response:write(session.NOT_VALID)
else
    response:write(qdLuaBinding.webAppRefreshUserSession(user, id))
end
?>
