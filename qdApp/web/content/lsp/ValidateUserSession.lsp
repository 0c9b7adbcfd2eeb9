<?lsp
local session = require("session")
local user = session.givenName(request:data("userName") or "")
local id = session.number(request:data("sessionId"))
local valid = id ~= nil and qdLuaBinding.webAppIsUserSessionValid(user, id)
response:write(valid)
print("Session check: " .. (valid and "valid" or "not valid"))
?>
