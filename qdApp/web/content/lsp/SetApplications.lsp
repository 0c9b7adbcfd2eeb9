<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetApplications(request:data("records") or ""))
end
?>
