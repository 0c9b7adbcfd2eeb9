<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local count = session.number(request:data("count"))
    response:write(count and qdLuaBinding.webAppGetAllTubesDayRecVal(count, request:data("nodeName") or "", request:data("scopeName") or "") or "")
end
?>
