-- Whether an unpacked software package fits the device.

local api = qdLuaBinding
local package = {}

local system = require("published").SystemRegister
local PART_NUMBER, EXPECTED_WEB_VERSION = system.partNumber, system.webVersionShipped
local LONGEST_TEXT = 65536

local function readText(io, name)
    local file = io:open(name)
    if not file then
        return nil
    end
    local text = file:read(LONGEST_TEXT) or ""
    file:close()
    return text
end

-- The text before the first point, or without a point the first number.
local function majorOf(version)
    local point = version:find(".", 2, true)
    return point and version:sub(1, point - 1) or tonumber(version:match("%d+") or "")
end

-- The number 0, which the text "0" gives and "0.0" does not, matches every version.
local function majorsMatch(one, other)
    one, other = majorOf(one), majorOf(other)
    return one == 0 or other == 0 or (one ~= nil and one == other)
end

local function partNumberFault(folder)
    local accepted = readText(folder, "FlashPartNumber")
    local own = api.webAppGetValues(PART_NUMBER):match("%d+")
    if not accepted then
        return "ERROR: FlashPartNumber file not found."
    elseif not own or not accepted:find(own, 1, true) then
        return "ERROR: Failure in FlashPartNumber match."
    end
end

local function programFault(folder, webVersion)
    local expected = readText(folder, "QdExeInfo/web/version.txt")
    if not folder:stat("web/Webcontent.zip") then
        return "ERROR: Webcontent.zip file not found"
    elseif not expected then
        return "ERROR: File not found /QdExeInfo/web/version.txt"
    elseif not majorsMatch(expected, webVersion) then
        return "ERROR: Version mismatch observed"
    end
end

-- The server starts its content with these two scripts, the first of which it must have; pages that cannot start
-- would leave the device without the page that uploads their replacement.
local function startFault(folder)
    for _, script in ipairs({"web/ManageServerCons.lsp", "web/.config"}) do
        local required = script == "web/ManageServerCons.lsp"
        if (required or folder:stat(script)) and not pcall(folder.loadfile, folder, script) then
            return "ERROR: " .. script .. " missing or damaged."
        end
    end
end

local function webFault(folder)
    local web = folder:stat("web")
    local version = readText(folder, "web/version.txt")
    if not (web and web.isdir) then
        return "ERROR: ba.mkio failed for/web/version.txt"
    elseif not version then
        return "ERROR: Not able to access /web/version.txt file "
    elseif folder:stat("quendaris.exe") then
        return programFault(folder, version) or startFault(folder)
    elseif not folder:stat("web/Webcontent.zip") then
        return "ERROR: Webcontent.zip file not found."
    elseif not majorsMatch(api.webAppGetValues(EXPECTED_WEB_VERSION), version) then
        return "ERROR: Version mismatch observed."
    end
    return startFault(folder)
end

-- Nothing when the package in `folder` may be installed, else the result text that says why not.
function package.fault(folder)
    return partNumberFault(folder) or webFault(folder)
end

return package
