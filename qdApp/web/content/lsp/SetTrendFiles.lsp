<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetTrendFiles(request:data("records") or ""))
end
?>
