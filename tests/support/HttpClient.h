#pragma once

#include "platform/Bytes.h"

#include <string>

namespace qd::test {

/// One raw connection to a port of the loopback address. It waits in real time, during which the board's stands still.
class HttpClient {
public:
    /// From the loopback address `from`, any of 127.0.0.0/8.
    explicit HttpClient(u16 port, const char* from = "127.0.0.1");
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    bool isConnected() const { return connected_; }
    void send(std::string_view bytes);
    /// All that comes until the server closes.
    std::string readToEnd();
    /// Whether the server closes the connection within the client's patience, with nothing more to say.
    bool isClosedByServer();
    int descriptor() const { return socket_; }
    /// Sends a last request, whose extra `headers` each end in CR LF, and reads to the end. The Host is the address
    /// connected to, unless the headers name another.
    std::string get(const std::string& target, const std::string& headers = "");
    /// The same with a form body, as the device's own pages send it.
    std::string post(const std::string& target, std::string_view form, const std::string& headers = "");

    /// A port offset under which the device's ports 80 and 443 are free, and kept from other tests until this process
    /// ends.
    static int freePortOffset();

private:
    std::string hostUnless(const std::string& headers) const;

    const u16 port_;
    const int socket_;
    bool connected_;
};

} // namespace qd::test
