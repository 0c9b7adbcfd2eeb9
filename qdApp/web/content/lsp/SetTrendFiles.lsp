<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetTrendFiles(request:data("Records") or ""))
end
?>
