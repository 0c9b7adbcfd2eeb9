<?lsp
response:write(require("session").uploadRefusal() or require("deployment").upload(), " ")
?>
