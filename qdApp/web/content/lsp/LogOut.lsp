<?lsp
local session = require("session")
local user = session.givenName(request:data("userName") or "")
local id = session.number(request:data("sessionId"))
local ended = id ~= nil and qdLuaBinding.webAppDeleteUserSession(user, id)
session.deleteCookies("sessionId", "timeout", "dummy", user ~= "" and "uname" or nil)
response:write(ended)
print("Log out: " .. (ended and "session ended" or "no such session"))
?>
