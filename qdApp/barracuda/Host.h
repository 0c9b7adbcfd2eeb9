#pragma once

#include "kit/Interpreter.h"
#include "web/WebApp.h"

namespace qd {

/// Runs the web server: chooses its content, gives the scripts their binding, and has them open and close the ports.
/// There is one for the life of the program.
class WebServerHost : public WebServerControl {
public:
    void startWebServer() override;
    void closePorts() override;
    void reopenPorts() override;
    void webServerSetConnectionMode(bool withHttps) override;

    /// Serves a request in this process, as a connection has it served once its turn has come, but without the wait:
    /// 429 when its turn is refused, 503 while the content has not started. Any thread.
    kit::Response serveInProcess(const kit::Request& request);

private:
    void webServerThread();
    void webServerMain();
    /// Makes the interpreter for the content and runs its start scripts. False when it cannot serve.
    bool startContent(kit::Server& server, WebContentSource source);
    /// Puts the ports as the app has asked for them meanwhile.
    void markWebAppStarted();
    std::unique_ptr<kit::Server> webServerCreateHttpServer(WebContentSource source);
    bool createInterpreter(kit::Server& server, const std::shared_ptr<kit::Io>& content, WebContentSource source);
    bool httpsAcceptHook() const { return webHttpsMode_; }
    kit::Response serve(const kit::Request& request);

    // With `portsMutex_` held.
    void openPorts(bool withHttps);
    void callManageServerConnections(u16 httpPort, u16 httpsPort);

    /// Taken before the interpreter's lock. Whoever holds it waits for no app.
    Mutex portsMutex_;
    bool hasThread_ = false;
    bool appWantsPorts_ = false;
    bool started_ = false; ///< the interpreter is there, and has run the start scripts
    bool webHttpsOpened_ = false;

    std::atomic<bool> webHttpsMode_ = false;
    std::atomic<bool> tracesResponses_ = false;
    std::unique_ptr<kit::Interpreter> interpreter_;
};

} // namespace qd
