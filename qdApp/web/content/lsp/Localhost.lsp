<?lsp
-- The landing page: sends the browser on to the right scheme, then to the login or straight to the configuration.
local session = require("session")
local secure = session.httpsIsEnabled()

local function redirect(path)
    -- Under the same scheme the browser's own port is kept, for it may be a forwarded one.
    if secure ~= request:issecure() then
        local port = secure and 443 or 80
        local suffix = ba.hostport(port) == port and "" or ":" .. ba.hostport(port)
        path = (secure and "https://" or "http://") .. session.hostName() .. suffix .. path
    end
    response:sendredirect(path)
end

if request:cookie("upgrade") then
    session.deleteCookies("upgrade")
    response:setheader("expire", "Sat, 26 Jul 1997 05:00:00 GMT")
    response:setheader("Cache-Control", "no-store, no-cache, must-revalidate, max-age=0")
else
    response:setheader("expire", "Sat, 26 Jul 2512 05:00:00 GMT")
end

if not secure and ba.slcon then
    ba.slcon:close()
    ba.slcon = nil
end

if not request:data("isCookieEnable") then
    session.setProbeCookie()
    return redirect("/lsp/Localhost.lsp?isCookieEnable=1")
elseif not request:cookie("dummy") then
    return redirect("/pages/disablecookieerror.html")
end

local wantsLogin = session.loginIsEnabled()
if wantsLogin and qdLuaBinding.webAppCheckSecurityFile() then
    redirect("/pages/login.html")
elseif not session.open("", secure) then
    redirect("/pages/sessionerror.html")
else
    redirect(wantsLogin and "/pages/admin.html?Popup=1&chk=1" or "/pages/admin.html?chk=1")
end
?>
