<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local slot, array, index = session.number(request:data("slot")), session.number(request:data("array")), session.number(request:data("index"))
    response:write(slot and array and index and qdLuaBinding.webAppGetTubeRecVal(slot, array, index) or "")
end
?>
