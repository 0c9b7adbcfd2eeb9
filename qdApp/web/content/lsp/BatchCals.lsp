<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local slot, input, points = session.number(request:data("slot")), session.number(request:data("input")), session.number(request:data("points"))
    response:write(slot and input and points and qdLuaBinding.webAppBatchCals(slot, input, points, request:data("pointText") or "") or "")
end
?>
