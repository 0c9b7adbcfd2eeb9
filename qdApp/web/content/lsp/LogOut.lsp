<?lsp
local session = require("session")
local user = session.givenName(request:data("userName")) or ""
local ended = qdLuaBinding.webAppDeleteUserSession(user, request:data("sessionId"))
session.deleteCookies("sessionId", "timeout", "dummy", user ~= "" and "uname" or nil)
response:write(ended)
print(ended)
?>
