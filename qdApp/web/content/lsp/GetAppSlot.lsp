<?lsp
if require("session").check("timeout") then
    response:write(qdLuaBinding.webAppGetAppSlot(request:data("appName") or ""))
end
?>
