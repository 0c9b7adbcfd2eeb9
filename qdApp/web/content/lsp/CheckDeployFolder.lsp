<?lsp
local NO_DEPLOYMENT_FOLDER = 699
response:write(require("session").uploadRefusal() or require("deployment").refusal() or NO_DEPLOYMENT_FOLDER, " ")
?>
