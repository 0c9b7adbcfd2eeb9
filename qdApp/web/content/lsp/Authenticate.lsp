<?lsp
local session = require("session")
local user, password = request:data("userName"), request:data("password")
if not user or not password then
    return print("Invalid or no parameter passed")
end

session.setProbeCookie()
if not qdLuaBinding.webAppValidateUser(user, password) then
    response:write("Response=fail,Error=1")
elseif not session.open(user, request:issecure()) then
    response:write("Response=fail,Error=3")
else
    response:write("Response=success,Error=-1")
end
?>
