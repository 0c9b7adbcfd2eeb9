<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppDeleteFileWithExtension("\\Flash", ".chk"))
end
?>
