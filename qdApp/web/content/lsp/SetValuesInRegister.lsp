<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetValues(request:data("Register") or ""))
end
?>
