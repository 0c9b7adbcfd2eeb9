#include "support/HttpClient.h"

#include <arpa/inet.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace qd::test {

HttpClient::HttpClient(u16 port) : socket_(socket(AF_INET, SOCK_STREAM, 0))
{
    const timeval patience{.tv_sec = 30};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    connected_ = connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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

std::string HttpClient::get(const std::string& target, const std::string& headers)
{
    send("GET " + target + " HTTP/1.1\r\nHost: device:8080\r\nConnection: close\r\n" + headers + "\r\n");
    return readToEnd();
}

int HttpClient::freePortOffset()
{
    // Below the ports that the host hands out by itself.
    std::uniform_int_distribution offsets(10'000, 30'000);
    std::random_device random;
    while (true) {
        const int offset = offsets(random);
        if (!HttpClient(offset + 80).isConnected() && !HttpClient(offset + 443).isConnected())
            return offset;
    }
}

} // namespace qd::test
