<?lsp
if require("session").check() then
    response:write(qdLuaBinding.webAppSetDataPoints(request:data("Records") or ""))
end
?>
