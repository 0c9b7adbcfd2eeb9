<?lsp
local user = require("session").givenName(request:data("userName"))
local valid = qdLuaBinding.webAppIsUserSessionValid(user, request:data("sessionId"))
response:write(valid)
print(valid)
?>
