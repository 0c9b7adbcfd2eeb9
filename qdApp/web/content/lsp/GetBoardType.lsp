<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppGetBoardType())
end
?>
