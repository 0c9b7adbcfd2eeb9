<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetTrendVariableNames(request:data("FileName") or ""))
end
?>
