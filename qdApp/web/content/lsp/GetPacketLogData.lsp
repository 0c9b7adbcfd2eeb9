<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local slot = session.number(request:data("slot"))
    response:write(slot and qdLuaBinding.webAppGetPacketLogData(slot) or "")
end
?>
