<?lsp
local session = require("session")
if session.check() then
    response:write(qdLuaBinding.webAppSetupTrendFile(session.number(request:data("kind")) or -1,
        request:data("fileName") or "", request:data("headText") or "", request:data("itemList") or ""))
end
?>
