<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetDataPoints(request:data("records") or ""))
end
?>
