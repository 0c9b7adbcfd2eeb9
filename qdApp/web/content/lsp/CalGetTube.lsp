<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local slot, input, parameter = session.number(request:data("slot")), session.number(request:data("input")), session.number(request:data("parameter"))
    response:write(slot and input and parameter and qdLuaBinding.webAppCalGetTube(slot, input, parameter) or "")
end
?>
