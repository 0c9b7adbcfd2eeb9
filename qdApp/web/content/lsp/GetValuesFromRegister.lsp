<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetValues(request:data("register") or ""))
end
?>
