// Load and peer for the web rows of scripts/bench:
//
//   bench_web_load client PORT CLIENTS SECONDS PATH BODY [COOKIE]
//                                      prints the answers a second, each client posting BODY as a form to PATH back
//                                      to back over one kept-alive connection of its own; an answer other than 200,
//                                      or one that tells of a session that is not live, fails the run
//   bench_web_load canned PORT         answers every request with the same short page, a thread a connection

#include "load/Load.h"

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/tcp.h>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view endOfHead = "\r\n\r\n";

void noDelay(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool sendAll(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

/// The value of Content-Length in a head, 0 without one. Names are matched in any letter case.
size_t contentLength(std::string_view head)
{
    constexpr std::string_view name = "\r\ncontent-length:";
    for (size_t at = head.find("\r\n"); at != head.npos; at = head.find("\r\n", at + 2)) {
        if (head.size() - at < name.size())
            break;
        bool matches = true;
        for (size_t i = 0; i < name.size() && matches; ++i)
            matches = std::tolower(static_cast<unsigned char>(head[at + i])) == name[i];
        if (matches)
            return std::strtoul(head.data() + at + name.size(), nullptr, 10);
    }
    return 0;
}

/// Reads one message (a head and the body that its Content-Length gives) from `socket`, keeping what follows it in
/// `buffered`. Nothing when the peer closes or fails first.
std::optional<std::pair<std::string, std::string>> readMessage(int socket, std::string& buffered)
{
    char block[16384];
    size_t headEnd = buffered.npos;
    size_t total = 0;
    for (;;) {
        if (headEnd == buffered.npos && (headEnd = buffered.find(endOfHead)) != buffered.npos)
            total = headEnd + endOfHead.size() + contentLength(std::string_view(buffered).substr(0, headEnd + 2));
        if (headEnd != buffered.npos && buffered.size() >= total)
            break;
        const ssize_t count = read(socket, block, sizeof block);
        if (count <= 0)
            return std::nullopt;
        buffered.append(block, static_cast<size_t>(count));
    }
    std::pair message(buffered.substr(0, headEnd), buffered.substr(headEnd + endOfHead.size(), total - headEnd - 4));
    buffered.erase(0, total);
    return message;
}

int connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    noDelay(socket);
    return socket;
}

int client(int port, int clients, double seconds, const std::string& path, const std::string& body,
           const std::string& cookie)
{
    const std::string request =
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        (cookie.empty() ? "" : "\r\nCookie: " + cookie) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    return load::countExchanges(clients, seconds, [&](const std::atomic<bool>& going) {
        const int socket = connectTo(port);
        long answers = socket >= 0 ? 0 : -1;
        std::string buffered;
        while (going && answers >= 0) {
            const auto answer = sendAll(socket, request) ? readMessage(socket, buffered) : std::nullopt;
            if (answer && answer->first.starts_with("HTTP/1.1 200") &&
                answer->second.find("errorCode=") == std::string::npos) {
                ++answers;
                continue;
            }
            std::fprintf(stderr, "%s\n%s\n", answer ? answer->first.c_str() : "no answer",
                         answer ? answer->second.c_str() : "");
            answers = -1;
        }
        if (socket >= 0)
            close(socket);
        return answers;
    });
}

/// A head of the size and shape of the device's answer to a register read, so that both servers send as much.
std::string cannedAnswer()
{
    const std::string body = "4297.633301";
    return "HTTP/1.1 200 OK\r\nDate: Wed, 30 Dec 2026 12:00:00 GMT\r\nConnection: keep-alive\r\n"
           "Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\nX-Frame-Options: DENY\r\n"
           "Content-Security-Policy: frame-ancestors 'none'\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

int cannedServer(int port)
{
    static const std::string answer = cannedAnswer();
    return load::serveForever(port, [](int connection) {
        noDelay(connection);
        std::string buffered;
        while (readMessage(connection, buffered) && sendAll(connection, answer)) {
        }
        close(connection);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    const int port = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "client" && (argc == 7 || argc == 8))
        return client(port, std::atoi(argv[3]), std::atof(argv[4]), argv[5], argv[6], argc == 8 ? argv[7] : "");
    if (mode == "canned")
        return cannedServer(port);
    std::fprintf(stderr, "usage: bench_web_load client PORT CLIENTS SECONDS PATH BODY [COOKIE] | canned PORT\n");
    return 2;
}
