<?lsp
local session = require("session")
if session.check() then
    -- Numbers as plain decimal digits; without them the answer is empty, as for any refusal.
    local array, index = session.number(request:data("array")), session.number(request:data("index"))
    response:write(array and index and qdLuaBinding.webAppGetAllTubesRecVal(array, index) or "")
end
?>
