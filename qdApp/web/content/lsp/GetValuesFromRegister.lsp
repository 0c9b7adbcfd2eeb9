<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetValues(request:data("Register") or ""))
end
?>
