-- Receives a software package and stages it in the deployment folder, for the installer at the next start.
-- The status file holds "1" only while that folder holds a whole package that has passed every check.

local api = qdLuaBinding
local package = require("package")
local deployment = {}

local DEPLOY_FOLDER, FLASH_FOLDER = "\\Flash\\Deploy", "\\Flash"
local published = require("published")
local system, web = published.SystemRegister, published.WebRegister
local FREE_SPACE, RESET = system.freeFlash, system.reset
-- Registers of the web server app, in its slot.
local CONTENT_SOURCE, ABORT, UNPACKING, KILOBYTES, PERCENT =
    web.contentSource, web.abortSignal, web.unpackingSignal, web.packageSize, web.percentReceived
local BUILT_IN_CONTENT = 1
local CARRY_ON, ABORT_WANTED = 100, 101
local UNPACKING_RUNS, UNPACKING_DONE = 101, 102
local SUCCESS, FAILURE = 200, 603

-- The archive, its files and the installer's copy of them.
local SPACE_FACTOR = 3
-- What a package may hold once unpacked: the program and its pages take about 12 MB of the board's flash, which also
-- keeps the cold copies of every app's settings. A package that claims more is refused before anything is unpacked.
local PACKAGE_SPACE = 64 * 1024 * 1024
local BLOCK_SIZE, PAUSE_MS = 512, 5

local CLEANING_UP = "#@602#@ = ~ =ERROR:Upgrade Clean up operation in progress. Please try after sometime."
local NO_SPACE = "ERROR: Not enough free space to carry on deployment."
local NOT_EXTRACTED = "ERROR: Failed to extract the package file."

local running = false

local function get(register)
    return tonumber(api.webAppGetValues(published.inSlot(register, api.webAppGetSlot())))
end

local function set(register, value)
    api.webAppSetValues(published.inSlot(register, api.webAppGetSlot()) .. "=" .. value)
end

local function freeSpace()
    return tonumber(api.webAppGetValues(FREE_SPACE)) or 0
end

local function deleteFolder()
    api.webAppDirectoryDelete(DEPLOY_FOLDER, 0)
end

local function abortIsWanted()
    return get(ABORT) == ABORT_WANTED
end

local function abort(answer)
    set(ABORT, CARRY_ON)
    deleteFolder()
    api.webAppDeleteFileWithExtension(FLASH_FOLDER, ".chk")
    return answer
end

local function setDeploymentUpgradeStatusRegisters(text, code)
    local items = system.deployStatus .. "=0~" .. system.deployMessage .. "=" .. text
    if code == FAILURE then
        if abortIsWanted() then
            return abort("")
        end
        deleteFolder()
        api.webAppSetValues(items .. "~" .. system.deployTime .. "=" .. api.webAppGetCurrentDateAndTime())
    end
    return "#@" .. code .. "#@" .. items
end

local function fail(text)
    return setDeploymentUpgradeStatusRegisters(text, FAILURE)
end

local function writeStatus(flash, status)
    local file = flash:open("Status.txt", "w")
    return file and file:write(status) and file:close()
end

-- Each step returns nothing to go on, or the page's answer.

local function receive(folder, name)
    local announced = tonumber((request:header("Content-Length") or ""):match("%d+") or 0)
    local largest = freeSpace() / SPACE_FACTOR
    local file, inPackage, aborted
    local received, percent = 0, 0

    local function beginPart(_, fileName)
        inPackage = fileName ~= nil and not file
        if inPackage then
            set(KILOBYTES, math.floor(announced / 1000))
            set(ABORT, CARRY_ON)
            file = announced <= largest and folder:open(name, "w")
            return file and true or false
        end
    end

    local function takeData(bytes)
        if not inPackage then
            return true
        end
        received = received + #bytes
        -- Every write of these registers goes to the flash, so only whole steps are reported.
        local now = math.floor(100 * received / math.max(announced, received))
        if now > percent then
            percent = now
            set(PERCENT, percent)
        end
        aborted = abortIsWanted()
        return not aborted and received <= largest and file:write(bytes)
    end

    request:multipart(beginPart, takeData)
    if file then
        file:close()
    end
    if aborted or abortIsWanted() then
        return abort(aborted and "Abort button clicked" or "")
    elseif math.max(announced, received) > largest then
        return fail(NO_SPACE)
    end
    set(PERCENT, 100)
end

local function copyBlocks(from, to)
    while not abortIsWanted() do
        local block, failure = from:read(BLOCK_SIZE)
        if not block then
            return not failure and to:close()
        elseif not to:write(block) then
            return false
        end
        ba.sleep(PAUSE_MS)
    end
end

local function copyFile(archive, folder, name)
    local from, to = archive:open(name), folder:open(name, "w")
    local whole = from and to and copyBlocks(from, to)
    for _, file in pairs({from, to}) do
        file:discard()
    end
    return whole
end

-- Returns nothing, or the result text of a failure. The sizes are those of the archive's directory; a member that
-- inflates to more than its size fails its read, so what is written never exceeds them.
local function copyEntries(archive, folder)
    local entries, size = archive:entries(), 0
    for _, entry in ipairs(entries) do
        size = size + entry.size
    end
    if size > math.min(PACKAGE_SPACE, freeSpace()) then
        return NO_SPACE
    end
    for _, entry in ipairs(entries) do
        if abortIsWanted() then
            return
        elseif not (entry.isdir and folder:mkdir(entry.name) or copyFile(archive, folder, entry.name)) then
            return NOT_EXTRACTED
        end
    end
end

local function unpack(folder, name)
    local archive = ba.mkio(folder, name)
    if not archive then
        return fail(NOT_EXTRACTED)
    end
    set(UNPACKING, UNPACKING_RUNS)
    local failure = copyEntries(archive, folder)
    set(UNPACKING, UNPACKING_DONE)
    archive:close()
    api.webAppDeleteFileWithExtension(DEPLOY_FOLDER, ".tmp")
    if abortIsWanted() then
        return abort("Abort button clicked - Extraction")
    end
    return failure and fail(failure)
end

local function release(flash, folder)
    local fault = package.fault(folder)
    if fault then
        return fail(fault)
    elseif not writeStatus(flash, "1") then
        return ""
    end
    api.webAppSetValues(RESET .. "=1")
    return setDeploymentUpgradeStatusRegisters("SUCCESS: Deployment successful.", SUCCESS)
end

local function openFlash()
    local disk = get(CONTENT_SOURCE) == BUILT_IN_CONTENT and ba.openio("disk")
    if disk then
        return disk:mkdir("Flash") and ba.mkio(disk, "Flash")
    end
    return ba.mkio(ba.openio(), "..")
end

local function stage()
    local flash = openFlash()
    if not flash then
        return ""
    end
    api.webAppSetValues(system.deployStatus .. "=0~" .. system.deployMessage .. "= ~" .. system.deployTime .. "= ")
    set(PERCENT, 0)
    set(UNPACKING, 0)
    local folder = writeStatus(flash, "0") and flash:mkdir("Deploy") and ba.mkio(flash, "Deploy")
    if not folder then
        return ""
    end
    local name = math.random(1, 100) .. ".tmp"
    return receive(folder, name) or unpack(folder, name) or release(flash, folder)
end

local function alone(step)
    running = true
    local finished, answer = pcall(step)
    running = false
    return assert(finished, answer) and answer
end

-- Nothing when an upload may start. Otherwise clears away what an earlier one left, and returns the refusal.
function deployment.refusal()
    return running and CLEANING_UP or alone(function()
        if api.webAppCheckIfDirectoryPresent(DEPLOY_FOLDER) then
            -- It may be a released package, whose reset can come in the middle of the deletion.
            local flash = openFlash()
            if flash then
                writeStatus(flash, "0")
            end
            deleteFolder()
            return CLEANING_UP
        end
    end)
end

-- Takes the package from the request and returns the page's answer.
function deployment.upload()
    return deployment.refusal() or alone(stage)
end

return deployment
