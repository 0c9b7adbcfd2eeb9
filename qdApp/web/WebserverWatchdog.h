#pragma once

#include "comm/ports/Port.h"

namespace qd {

class WebServerControl;

/// Asks the device's own web server for a page once a minute, as any client would. After three failures in a row it
/// has the ports opened anew, which also brings up a port that was taken at the start.
class CqdWebserverWatchdog {
public:
    explicit CqdWebserverWatchdog(WebServerControl& server);

    /// Until the thread is asked to stop.
    void Run();

private:
    bool Probe();

    WebServerControl& server_;
    CTcpPort port_;
};

} // namespace qd
