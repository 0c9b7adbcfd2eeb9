<?lsp
local session = require("session")
if session.check() then
    response:write(qdLuaBinding.webAppDeleteTrendAnalysisFile(session.number(request:data("Kind")) or -1,
        request:data("FileName") or ""))
end
?>
