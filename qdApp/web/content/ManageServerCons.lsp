-- The second start script (plain Lua). The host calls this function whenever the ports are to change; 0 means none.

local function listenSecurely(port)
    local certificate, failure = ba.create.sharkcert(ba.openio("vm"), "certs/cacert.pem", "certs/cakey.pem")
    if not certificate then
        return nil, failure
    end
    local tls, refusal = ba.create.sharkssl(certificate)
    if not tls then
        return nil, refusal
    end
    return ba.create.servcon(port, tls)
end

function manageServerConnections(port, sport)
    local failure
    if ba.lcon then
        ba.lcon:close()
        ba.lcon = nil
    end
    if port and port ~= 0 then
        ba.lcon, failure = ba.create.servcon(port)
        if not ba.lcon then
            return nil, failure
        end
        ba.serverport = port
    end
    -- An HTTPS listener stays open while HTTPS is off, when the host turns its clients away.
    if sport and sport ~= 0 and not ba.slcon then
        ba.slcon, failure = listenSecurely(sport)
        if not ba.slcon then
            return nil, failure
        end
        ba.serversslport = sport
    end
    return true
end
