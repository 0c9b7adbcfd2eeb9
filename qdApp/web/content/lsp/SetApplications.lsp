<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetApplications(request:data("Records") or ""))
end
?>
