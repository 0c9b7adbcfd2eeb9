<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetCurrentHighestSeverity(request:data("nodeName") or "", request:data("extraAddresses") or "", request:data("scopeName") or ""))
end
?>
