<?lsp
-- The watchdog's probe. It needs no session, so it tells nothing but that pages run.
response:write("OK")
?>
