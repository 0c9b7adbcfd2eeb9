#pragma once

// What the load programs of scripts/bench share: clients that count, and servers a thread a connection, all on the
// loopback address.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace load {

/// Runs `clients` threads for `seconds`, each `exchange(going)` until `going` turns false; it returns how many
/// exchanges it made, or -1 when it failed. Prints the exchanges a second and returns 0, or tells of the failures
/// and returns 1.
template <class Exchange>
int countExchanges(int clients, double seconds, Exchange exchange)
{
    std::atomic<bool> going = true;
    std::atomic<long> total = 0;
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            const long made = exchange(going);
            if (made < 0) {
                ++failures;
                going = false;
            }
            total += std::max(made, 0L);
        });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    going = false;
    for (std::thread& thread : threads)
        thread.join();
    if (failures > 0) {
        std::fprintf(stderr, "%d clients failed\n", failures.load());
        return 1;
    }
    std::printf("%.0f\n", static_cast<double>(total) / seconds);
    return 0;
}

/// Exits when the port cannot be had.
inline int listenOn(int port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 64) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    return listener;
}

/// `serve(connection)` on a thread of its own for each connection.
template <class Serve>
int serveForever(int port, Serve serve)
{
    const int listener = listenOn(port);
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0)
            std::thread(serve, connection).detach();
    }
}

} // namespace load
