-- Sessions as the server pages see them: a number and a user name in the browser's cookies.

local api = qdLuaBinding
local session = {}

local LOGIN_SETTING, HTTPS_SETTING, TIMEOUT_SETTING = 1, 2, 3
local NO_FREE_SESSION = -1

session.NOT_REFRESHED = "errorCode=601"
session.NOT_VALID = "errorCode=602"

function session.loginIsEnabled()
    return api.webAppGetConfigurationValue(LOGIN_SETTING) == "ENABLED"
end

function session.httpsIsEnabled()
    return api.webAppGetConfigurationValue(HTTPS_SETTING) == "ENABLED"
end

-- The host that the browser asked for, without its port.
function session.hostName()
    return ((request:header("Host") or ""):gsub(":%d*$", ""))
end

-- A cookie of the name that the browser asked for alone: it names no domain, so that no other host gets it.
local function setCookie(name, value, secure)
    response:setcookie(name, value, {
        secure = secure,
        samesite = name == "sessionId", -- or a link on any site could write a register
    })
end

function session.deleteCookies(...)
    for _, name in ipairs({...}) do
        setCookie(name, nil)
    end
end

-- A cookie whose return proves that the browser keeps cookies.
function session.setProbeCookie()
    setCookie("dummy", 10)
end

-- A user name from a request value, where a browser script may have written "null" for none.
function session.givenName(name)
    return name == "null" and "" or name
end

-- A session number or setting number as a browser sent it: plain decimal digits, else nothing. A page polls with the
-- same cookie many times a second, so the last short texts seen are kept with their numbers (false for none).
local numbers, numbersKept, MOST_NUMBERS_KEPT, LONGEST_KEPT = {}, 0, 64, 24

local function parsedNumber(text)
    return text:match("^%d+$") and tonumber(text) or false
end

function session.number(text)
    if type(text) ~= "string" then
        return nil
    elseif #text > LONGEST_KEPT then
        return parsedNumber(text) or nil
    end
    local number = numbers[text]
    if number == nil then
        number = parsedNumber(text)
        if numbersKept == MOST_NUMBERS_KEPT then
            numbers, numbersKept = {}, 0
        end
        numbers[text], numbersKept = number, numbersKept + 1
    end
    return number or nil
end

-- The user name, the session cookie as it came, and its number when it is one.
local function cookies()
    local id = request:cookie("sessionId")
    return request:cookie("uname") or "", id, session.number(id)
end

-- Replaces the browser's session with one for `user`. False when the table is full.
function session.open(user, secure)
    -- Only a live session is ended, and a wrong one counts against the client as any wrong session does.
    local formerUser, _, formerId = cookies()
    if formerId and api.webAppIsUserSessionValid(formerUser, formerId) then
        api.webAppDeleteUserSession(formerUser, formerId)
    end
    local id = api.webAppCreateUserSession(user)
    if id == NO_FREE_SESSION then
        return false
    end
    -- All of its digits: a plain conversion of a number to text keeps only 14.
    setCookie("sessionId", string.format("%d", id), secure)
    setCookie("uname", user, secure)
    setCookie("timeout", api.webAppGetConfigurationValue(TIMEOUT_SETTING), secure)
    return true
end

-- True when the cookies name a live session, which is refreshed. Otherwise the refusal has been written.
function session.check(...)
    local user, given, id = cookies()
    if not given then
        session.deleteCookies("uname", "sessionId", ...)
        response:write(session.NOT_VALID)
    elseif not id or not api.webAppIsUserSessionValid(user, id) then
        response:write(session.NOT_VALID)
    elseif not api.webAppRefreshUserSession(user, id) then
        response:write(session.NOT_REFRESHED)
    else
        return true
    end
    return false
end

function session.isAdmin(user)
    for name, role in api.webAppGetUserDetails():gmatch("([^\t\n]*)\t([^\n]*)") do
        if name:lower() == user:lower() then
            return role == "Admin"
        end
    end
    return false
end

-- The check of the upload pages, which returns its refusal. Only an administrator may install software.
function session.uploadRefusal()
    local user, given, id = cookies()
    if not given then
        return "sessionId or uname NIL"
    elseif not id or not api.webAppIsUserSessionValid(user, id) then
        session.deleteCookies("sessionId", "uname")
        return session.NOT_VALID
    elseif not api.webAppRefreshUserSession(user, id) then
        return session.NOT_VALID
    elseif session.loginIsEnabled() and not session.isAdmin(user) then
        return "#@603#@ = ~ =ERROR: Only an administrator may install software."
    end
end

return session
