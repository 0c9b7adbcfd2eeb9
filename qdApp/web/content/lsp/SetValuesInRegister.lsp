<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetValues(request:data("register") or ""))
end
?>
