<?lsp
local session = require("session")
if session.check() then
    response:write(qdLuaBinding.webAppReadFile(request:data("path") or ""))
end
?>
