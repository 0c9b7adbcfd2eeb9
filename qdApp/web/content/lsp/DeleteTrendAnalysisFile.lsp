<?lsp
local session = require("session")
if session.check() then
    response:write(qdLuaBinding.webAppDeleteTrendAnalysisFile(session.number(request:data("kind")) or -1,
        request:data("fileName") or ""))
end
?>
