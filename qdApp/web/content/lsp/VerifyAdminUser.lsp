<?lsp
local session = require("session")
if session.check() then
    response:write(session.isAdmin(request:data("userName") or ""))
end
?>
