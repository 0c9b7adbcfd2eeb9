<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local slot, n = session.number(request:data("slot")), session.number(request:data("n"))
    response:write(slot and n and qdLuaBinding.webAppCollectEventTubeData(slot, n) or "")
end
?>
