// Load and peers for the Modbus TCP rows of scripts/bench:
//
//   bench_modbus_load client PORT CLIENTS SECONDS [ADDRESS]
//                                                   prints the replies a second, each client reading 100 holding
//                                                   registers from ADDRESS (0 unless given) back to back on its own
//                                                   connection
//   bench_modbus_load libmodbus PORT                libmodbus's server, a thread a connection
//   bench_modbus_load libmodbus-select PORT         libmodbus's server, one thread for all, with select(2)
//   bench_modbus_load canned PORT                   answers every request with the same 100 registers

#include "load/Load.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <modbus.h>
#include <string>
#include <sys/select.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int registers = 100;

modbus_mapping_t* countingRegisters()
{
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, registers, 0);
    for (int i = 0; i < registers; ++i)
        mapping->tab_registers[i] = static_cast<uint16_t>(i);
    return mapping;
}

int client(int port, int clients, double seconds, int address)
{
    return load::countExchanges(clients, seconds, [&](const std::atomic<bool>& going) {
        modbus_t* context = modbus_new_tcp("127.0.0.1", port);
        uint16_t values[registers];
        long replies = modbus_connect(context) == 0 ? 0 : -1;
        while (going && replies >= 0) {
            if (modbus_read_registers(context, address, registers, values) != registers)
                replies = -1;
            else
                ++replies;
        }
        modbus_close(context);
        modbus_free(context);
        return replies;
    });
}

using load::listenOn;
using load::serveForever;

int libmodbusServer(int port)
{
    modbus_mapping_t* mapping = countingRegisters();
    return serveForever(port, [mapping](int connection) {
        modbus_t* context = modbus_new_tcp("127.0.0.1", 0);
        modbus_set_socket(context, connection);
        uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        for (int size = 0; (size = modbus_receive(context, request)) > 0;)
            modbus_reply(context, request, size, mapping);
        close(connection);
        modbus_free(context);
    });
}

// One thread serves every connection, the way libmodbus's own examples serve many clients.
int libmodbusSelectServer(int port)
{
    modbus_mapping_t* mapping = countingRegisters();
    modbus_t* context = modbus_new_tcp("127.0.0.1", 0);
    const int listener = listenOn(port);
    fd_set open;
    FD_ZERO(&open);
    FD_SET(listener, &open);
    int highest = listener;
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        fd_set ready = open;
        if (select(highest + 1, &ready, nullptr, nullptr, nullptr) < 0)
            return 1;
        for (int fd = 0; fd <= highest; ++fd) {
            if (!FD_ISSET(fd, &ready))
                continue;
            if (fd == listener) {
                const int connection = accept(listener, nullptr, nullptr);
                if (connection >= 0 && connection < FD_SETSIZE) {
                    FD_SET(connection, &open);
                    highest = std::max(highest, connection);
                } else if (connection >= 0) {
                    close(connection);
                }
                continue;
            }
            modbus_set_socket(context, fd);
            const int size = modbus_receive(context, request);
            if (size > 0) {
                modbus_reply(context, request, size, mapping);
            } else if (size < 0) {
                close(fd);
                FD_CLR(fd, &open);
            }
        }
    }
}

// Takes each request whole, as the 12 bytes of a read, and copies its transaction into the canned reply.
int cannedServer(int port)
{
    return serveForever(port, [](int connection) {
        uint8_t reply[9 + 2 * registers] = {0, 0, 0, 0, 0, 3 + 2 * registers, 1, 3, 2 * registers};
        for (int i = 0; i < registers; ++i)
            reply[10 + 2 * i] = static_cast<uint8_t>(i);
        uint8_t request[12];
        for (;;) {
            size_t got = 0;
            while (got < sizeof request) {
                const ssize_t count = read(connection, request + got, sizeof request - got);
                if (count <= 0) {
                    close(connection);
                    return;
                }
                got += static_cast<size_t>(count);
            }
            std::memcpy(reply, request, 2);
            if (send(connection, reply, sizeof reply, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof reply))
                break;
        }
        close(connection);
    });
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    const int port = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == "client" && (argc == 5 || argc == 6))
        return client(port, std::atoi(argv[3]), std::atof(argv[4]), argc == 6 ? std::atoi(argv[5]) : 0);
    if (mode == "libmodbus")
        return libmodbusServer(port);
    if (mode == "libmodbus-select")
        return libmodbusSelectServer(port);
    if (mode == "canned")
        return cannedServer(port);
    std::fprintf(
        stderr,
        "usage: bench_modbus_load client PORT CLIENTS SECONDS [ADDRESS] | libmodbus PORT | libmodbus-select PORT"
        " | canned PORT\n");
    return 2;
}
