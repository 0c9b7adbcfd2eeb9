<?lsp
if require("session").check() then
    local times = qdLuaBinding.webAppGetAllXmlChangeTime()
    response:write(times == 0 and "false" or times)
end
?>
