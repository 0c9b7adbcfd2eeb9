<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetUnAcknowledgedAlarms(request:data("nodeName") or "", request:data("extraAddresses") or "", request:data("scopeName") or ""))
end
?>
