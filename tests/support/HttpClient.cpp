#include "support/HttpClient.h"

#include <arpa/inet.h>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <span>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qd::test {
namespace {

constexpr std::array devicePorts{80, 443, 502};

void release(std::span<const int> locks)
{
    for (const int lock : locks) {
        if (lock >= 0)
            close(lock);
    }
}

/// The locks on the device's ports under `offset`, which the end-to-end tests take too, or nothing if another process
/// holds one. A port that is free when a test picks it could otherwise be taken by another test before its device
/// listens on it.
std::vector<int> reservePorts(int offset)
{
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/quendaris-ports";
    mkdir(folder.c_str(), 0777);
    std::vector<int> locks;
    for (const int port : devicePorts) {
        const std::string path = folder + '/' + std::to_string(offset + port);
        locks.push_back(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        if (locks.back() < 0 || flock(locks.back(), LOCK_EX | LOCK_NB) != 0) {
            release(locks);
            return {};
        }
    }
    return locks;
}

} // namespace

HttpClient::HttpClient(u16 port, const char* from) : port_(port), socket_(socket(AF_INET, SOCK_STREAM, 0))
{
    const timeval patience{.tv_sec = 30};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in source{.sin_family = AF_INET};
    inet_pton(AF_INET, from, &source.sin_addr);
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    connected_ = bind(socket_, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                 connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

HttpClient::~HttpClient()
{
    close(socket_);
}

void HttpClient::send(std::string_view bytes)
{
    ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

std::string HttpClient::readToEnd()
{
    std::string all;
    char block[4096];
    for (ssize_t count = 0; (count = recv(socket_, block, sizeof block, 0)) > 0;)
        all.append(block, static_cast<size_t>(count));
    return all;
}

std::string HttpClient::hostUnless(const std::string& headers) const
{
    const bool hasHost = headers.starts_with("Host:") || headers.find("\r\nHost:") != std::string::npos;
    return hasHost ? "" : "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
}

bool HttpClient::isClosedByServer()
{
    char block[4096];
    return recv(socket_, block, sizeof block, 0) == 0;
}

std::string HttpClient::get(const std::string& target, const std::string& headers)
{
    send("GET " + target + " HTTP/1.1\r\n" + hostUnless(headers) + "Connection: close\r\n" + headers + "\r\n");
    return readToEnd();
}

std::string HttpClient::post(const std::string& target, std::string_view form, const std::string& headers)
{
    send("POST " + target + " HTTP/1.1\r\n" + hostUnless(headers) + "Connection: close\r\n" + headers +
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) +
         "\r\n\r\n" + std::string(form));
    return readToEnd();
}

int HttpClient::freePortOffset()
{
    // Below the ports that the host hands out by itself.
    std::uniform_int_distribution offsets(10'000, 30'000);
    std::random_device random;
    while (true) {
        const int offset = offsets(random);
        const std::vector<int> locks = reservePorts(offset);
        if (locks.empty())
            continue;
        if (!HttpClient(offset + 80).isConnected() && !HttpClient(offset + 443).isConnected())
            return offset; // each test runs in a process of its own, which keeps the locks until it ends
        release(locks);
    }
}

} // namespace qd::test
