<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetAllXmlChangeTime())
end
?>
