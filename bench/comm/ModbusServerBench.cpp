/*
 * Times Modbus reads against two servers that run inside the benchmark's own process. Each
 * benchmark fills its server so that register i holds the value i, then passes the port to
 * readFrom, which owns the client and the timed loop. The device must know its port before it
 * restarts, so freePort finds one in advance; the libmodbus server listens first and asks its
 * socket for the port afterwards.
 */
#include "comm/CommApps.h"
#include "comm/modbus/ModbusMap.h"
#include "comm/ports/PortSettings.h"
#include "support/TestDevice.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <thread>
#include <unistd.h>

/// \file
/// One client reads 100 registers over loopback TCP, from our server and from libmodbus's.

namespace qd {
namespace {

constexpr u16 registers = 100;
constexpr u16 modbusPort = 502;

using Context = std::unique_ptr<modbus_t, decltype(&modbus_free)>;

Context contextFor(u16 port)
{
    return {modbus_new_tcp("127.0.0.1", port), modbus_free};
}

u16 portOf(int socket)
{
    sockaddr address{};
    socklen_t size = sizeof address;
    getsockname(socket, &address, &size);
    return ntohs(std::bit_cast<sockaddr_in>(address).sin_port);
}

u16 freePort()
{
    // Port 0 lets the kernel pick an unused port. The probe is closed before returning so that the
    // device can bind the same number.
    const int probe = modbus_tcp_listen(contextFor(0).get(), 1);
    const u16 port = portOf(probe);
    close(probe);
    return port;
}

void readFrom(u16 port, benchmark::State& state)
{
    const Context client = contextFor(port);
    modbus_connect(client.get());
    u16 values[registers];
    for (auto _ : state) {
        // The last register must hold 99, so a reply of the right length with wrong contents also
        // ends the run.
        if (modbus_read_registers(client.get(), 0, registers, values) != registers ||
            values[registers - 1] != registers - 1) {
            state.SkipWithError("no good reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    modbus_close(client.get());
}

void ourModbusServer(benchmark::State& state)
{
    const u16 port = freePort();
    test::TestDevice device({addCommApps}, test::TestDevice::Power::Off);
    // The server is configured for port 502 below, and the offset moves it to the free one: for
    // port 40502 the offset is 40000.
    device.options().portOffset = port - modbusPort;
    device.restart();

    const u8 holding = device.addApp(AppType::HoldingRegisters);
    writeRegU16({holding, 255, 255}, 1);
    writeRegU8({holding, 253, 0}, RegTypeUINT);
    writeRegU16({holding, 255, 0}, registers);
    ModbusMap map;
    // The new map entry is also the address written to, so entry 7 names register 7, which holds
    // 7.
    for (u16 i = 0; i < registers; ++i)
        writeRegU16(map.entries.emplace_back(holding, 0, i), i);

    writeRegU8({1, 0, 6}, static_cast<u8>(ProtocolType::ModbusTcpServer));
    writeMapFile(regString({1, 3, 0}) + "\\Holding.MRM", map);
    writeRegU16({1, 3, 3}, modbusPort);
    device.step();
    readFrom(port, state);
}
// Real time counts the wait for the server's thread, which the client thread's CPU time would
// leave out.
BENCHMARK(ourModbusServer)->UseRealTime()->Unit(benchmark::kMicrosecond);

void libmodbusServer(benchmark::State& state)
{
    const Context server = contextFor(0);
    int listener = modbus_tcp_listen(server.get(), 1);
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, registers, 0);
    for (u16 i = 0; i < registers; ++i)
        mapping->tab_registers[i] = i;

    const u16 port = portOf(listener);
    // Accepting blocks until readFrom connects, so it needs a thread of its own.
    std::thread serving([&] {
        modbus_tcp_accept(server.get(), &listener);
        u8 request[MODBUS_TCP_MAX_ADU_LENGTH];
        for (int size = 0; (size = modbus_receive(server.get(), request)) > 0;)
            modbus_reply(server.get(), request, size, mapping);
    });
    readFrom(port, state);
    // readFrom has closed its connection by now, which makes modbus_receive fail and ends the
    // loop. The mapping must outlive the thread that replies from it.
    serving.join();
    modbus_mapping_free(mapping);
    modbus_close(server.get());
    close(listener);
}
BENCHMARK(libmodbusServer)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qd
