<?lsp
local session = require("session")
if session.check() then
    local function count(name) return session.number(request:data(name)) or 0 end
    response:write(qdLuaBinding.webAppGetTrendData(request:data("fileName") or "", count("firstVariable"),
        count("numVariables"), count("numRecords")))
end
?>
