<?lsp
response:write(qdLuaBinding.webAppGetConfigurationValue(request:data("configParam")))
?>
