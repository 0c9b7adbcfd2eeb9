<?lsp
-- Without a setting number the answer is empty, as for a setting that does not exist.
local which = require("session").number(request:data("configParam"))
response:write(which and qdLuaBinding.webAppGetConfigurationValue(which) or "")
?>
