-- The kit's own script, run before those of the content: modules, and the tree of directories that requests walk.
-- It is given the kit's own functions, which no other script sees, and returns the function that serves a path.

local kit = ...
local content = ba.openio("vm")

-- Nothing may load the host's files, or byte code, which Lua does not verify.
dofile, loadfile, loadstring = nil, nil, nil
local loadAnything = load
function load(chunk, name, _, ...)
    return loadAnything(chunk, name, "t", ...)
end

local modules = {mime = mime, ["mime.core"] = mime}
function require(name)
    local module = modules[name]
    if not module then
        module = content:loadfile("lib/" .. name .. ".lua")() or true
        modules[name] = module
    end
    return module
end

local Directory = {}
Directory.__index = Directory

-- A directory without a name stands at the path of its parent. Higher priorities are asked first.
function ba.create.dir(name, priority)
    return setmetatable({prefix = name and name:lower() .. "/" or "", priority = priority or 0, children = {}}, Directory)
end

local top = ba.create.dir()

-- parent:insert(child), or directory:insert() to put it at the top of the tree.
function Directory:insert(child)
    local siblings = child and self.children or top.children
    child = child or self
    local position = #siblings + 1
    while position > 1 and siblings[position - 1].priority < child.priority do
        position = position - 1
    end
    table.insert(siblings, position, child)
end

-- service(path below the directory) is asked before the children, and returns true when it has answered.
function Directory:setfunc(service)
    self.service = service
end

local function serve(directory, path)
    local prefix = directory.prefix
    if prefix ~= "" then
        if path:sub(1, #prefix):lower() ~= prefix then
            return false
        end
        path = path:sub(#prefix + 1)
    end
    local service = directory.service
    if service and service(path) then
        return true
    end
    local children = directory.children
    for position = 1, #children do
        if serve(children[position], path) then
            return true
        end
    end
    return false
end

-- A directory that serves the files of `io` and runs its server pages, each run with globals of its own.
function ba.create.resrdr(name, priority, io)
    local directory = ba.create.dir(name, priority)
    local inherited = {__index = _G}
    local runpage, slash = kit.runpage, ("/"):byte()
    directory:setfunc(function(path)
        if path:byte(-1) == slash then
            return false
        end
        local served = runpage(io, path, inherited)
        if served ~= nil then
            return served
        end
        local entry = io:stat(path)
        return entry and not entry.isdir and response:sendfile(io, path)
    end)
    return directory
end

-- Lets the page at an absolute path answer, or add to the answer.
function response:forward(path)
    if not serve(top, path:sub(2)) then
        response:write("Error: response:forward or response:include: ", path, "Not found")
    end
end
response.include = response.forward

-- Serves a path without its leading "/".
return function(path)
    return serve(top, path)
end
