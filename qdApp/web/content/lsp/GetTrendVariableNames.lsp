<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetTrendVariableNames(request:data("fileName") or ""))
end
?>
