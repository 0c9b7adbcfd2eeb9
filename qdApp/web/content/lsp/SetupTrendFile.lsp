<?lsp
local session = require("session")
if session.check() then
    response:write(qdLuaBinding.webAppSetupTrendFile(session.number(request:data("Kind")) or -1,
        request:data("FileName") or "", request:data("HeadText") or "", request:data("ItemList") or ""))
end
?>
