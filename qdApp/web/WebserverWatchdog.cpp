/*
 * Sends a plain HTTP request over the loopback address and judges the server by the status line
 * alone. Run counts failed probes in a row and hands a silent server to its control object, until
 * the sleep reports that the thread should stop.
 */
#include "web/WebserverWatchdog.h"

#include "web/WebApp.h"

namespace qd {
namespace {

constexpr std::string_view probeRequest =
    "GET /lsp/GetDeviceDetail.lsp HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
constexpr Milliseconds replyTimeout = 3000;
constexpr Milliseconds probePeriod = 60'000;
constexpr unsigned failureLimit = 3;
constexpr size_t longestStatusLine = 80;

} // namespace

CqdWebserverWatchdog::CqdWebserverWatchdog(WebServerControl& server) : server_(server)
{
    port_.Open("127.0.0.1/80");
    port_.SetReadTimeout(replyTimeout);
}

void CqdWebserverWatchdog::Run()
{
    unsigned failures = 0;
    do {
        if (failures == failureLimit) {
            // Cleared before reopening, so another reopening takes three new failures. Failures in
            // probes 1 to 3 reopen the ports just before probe 4.
            failures = 0;
            server_.reopenPorts();
        }
        failures = Probe() ? 0 : failures + 1;
    } while (sleepMs(probePeriod));
}

bool CqdWebserverWatchdog::Probe()
{
    std::string statusLine;
    if (port_.WriteString(probeRequest) != 0) {
        // Ends at the line feed, at a negative result from the port or at 80 characters, so a
        // reply without line ends cannot grow the text without bound.
        for (int byte = 0; statusLine.size() < longestStatusLine && (byte = port_.ReadByte()) >= 0 && byte != '\n';)
            statusLine += static_cast<char>(byte);
    }
    port_.GiveUp();
    return statusLine.find("200 OK") != statusLine.npos;
}

} // namespace qd
