<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetHighestSeverityTankAlarm(request:data("pairs") or ""))
end
?>
