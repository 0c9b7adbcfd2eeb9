<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetEvents(request:data("nodeName") or "", request:data("scopeName") or ""))
end
?>
