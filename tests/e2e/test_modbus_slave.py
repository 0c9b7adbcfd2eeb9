"""Other people's clients, and some badly behaved ones of our own, against the slave."""

import contextlib
import re
import socket
import struct
import subprocess
import threading
import time

import pytest
import serial
from pymodbus.client import ModbusSerialClient, ModbusTcpClient
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer, ModbusSocketFramer
from pymodbus.utilities import computeCRC, computeLRC

from conftest import is_listening, wait_for
from modbus_site import BIT, BYTES, FLOAT, FLOATS, PORT, SLAVE, TESTED_PORT, U16, U32, WORDS, Site, addresses, words_of

FRAMERS = {"tcp": ModbusSocketFramer, "rtu": ModbusRtuFramer, "ascii": ModbusAsciiFramer}


def client_of(site, framing, timeout=10):
    if framing == "tcp":
        return ModbusTcpClient("127.0.0.1", port=site.device.port(TESTED_PORT), timeout=timeout)
    return ModbusSerialClient(str(site.cable.peer_end), framer=FRAMERS[framing], baudrate=115200, timeout=timeout)


def wait_until_served(site, framing):
    if framing == "tcp":
        return wait_for(lambda: is_listening(site.device.port(TESTED_PORT)), "the server")
    with Wire(site, framing) as wire:
        wait_for(lambda: wire.answers_within(2), "the slave")
        wire.skip_late_answers()


@pytest.fixture
def site(device, tmp_path, framing):
    made = Site(device, tmp_path)
    made.add_map(U16, 0, addresses(WORDS, 0, 130))
    made.add_map(FLOAT, 1000, addresses(FLOATS, 0, 4))
    made.add_map(U32, 2000, addresses(FLOATS, 0, 4))
    made.add_map(BIT, 0, addresses(BYTES, 0, 20))
    made.speak(SLAVE[framing], str(TESTED_PORT) if framing == "tcp" else "COM1:")
    wait_until_served(made, framing)
    yield made
    made.close()


class Wire:
    """Bytes to and from the slave."""

    def __init__(self, site, framing):
        self.framing = framing
        url = f"socket://127.0.0.1:{site.device.port(TESTED_PORT)}" if framing == "tcp" else str(site.cable.peer_end)
        self.line = serial.serial_for_url(url, timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.line.close()

    def frame(self, pdu, station=1):
        body = bytes([station]) + bytes.fromhex(pdu)
        if self.framing == "tcp":
            return struct.pack(">HHH", 0x0707, 0, len(body)) + body
        if self.framing == "rtu":
            return body + struct.pack(">H", computeCRC(body))
        return b":" + (body + bytes([computeLRC(body)])).hex().upper().encode() + b"\r\n"

    def expect(self, *pdus):
        expected = b"".join(map(self.frame, pdus))
        assert self.line.read(len(expected)) == expected

    def answers_within(self, seconds):
        self.line.timeout = seconds
        self.line.write(self.frame("03 270F 0001"))
        return self.line.read(len(self.frame("83 02"))) == self.frame("83 02")

    def skip_late_answers(self):
        self.line.timeout = 10
        self.line.write(self.frame("04 270F 0001"))
        assert self.line.read_until(self.frame("84 02")).endswith(self.frame("84 02"))


@pytest.mark.parametrize("framing", FRAMERS)
def test_pymodbus_reads_and_writes_with_every_function(site, framing):
    with client_of(site, framing) as client:
        assert not client.write_registers(0, list(range(1000, 1123)), slave=1).isError()
        assert not client.write_register(124, 65535, slave=1).isError()
        assert client.read_holding_registers(0, 125, slave=1).registers == [*range(1000, 1123), 0, 65535]

        assert not client.write_registers(1002, words_of("2f", 50.25, -1.5), slave=1).isError()
        assert site.read_all(FLOATS, 0, 3) == [0, 50.25, -1.5]
        assert client.read_input_registers(2002, 4, slave=1).registers == words_of("2f", 50.25, -1.5)
        site.write((PORT, 0, 12), 2)
        assert client.read_input_registers(1002, 2, slave=1).registers == words_of("f", 50.25)[::-1]

        assert not client.write_coils(0, [True, False] * 5, slave=1).isError()
        assert not client.write_coil(9, True, slave=1).isError()
        assert client.read_coils(0, 10, slave=1).bits[:10] == [True, False] * 4 + [True, True]
        assert client.read_discrete_inputs(1, 2, slave=1).bits[:2] == [False, True]

        assert client.read_holding_registers(129, 2, slave=1).exception_code == 2


@pytest.mark.parametrize("framing", ["tcp", "rtu"])  # mbpoll has no ASCII
def test_mbpoll_reads_and_writes(site, framing):
    def mbpoll(options, *values):
        link = ["-p", site.device.port(TESTED_PORT), "127.0.0.1"] if framing == "tcp" else ["-P", "none", site.cable.peer_end]
        command = ["mbpoll", "-m", framing, "-0", "-1", "-o", "10", *options.split(), *link, *values]
        output = subprocess.run([str(word) for word in command], capture_output=True, text=True, check=True).stdout
        return [float(value) for value in re.findall(r"^\[\d+\]:\s+(\S+)", output, re.MULTILINE)]

    mbpoll("-r 5", 11, 22)
    mbpoll("-r 1000 -t 4:float -B", 68.5)
    mbpoll("-r 3 -t 0", 1)
    assert site.read_all(WORDS, 5, 2) + site.read_all(FLOATS, 0, 1) + site.read_all(BYTES, 3, 1) == [11, 22, 68.5, 1]
    assert mbpoll("-r 4 -c 3") == [0, 11, 22]
    assert mbpoll("-r 1000 -t 3:float -B") == [68.5]
    assert mbpoll("-r 2 -c 2 -t 1") == [0, 1]


@pytest.mark.parametrize("framing", FRAMERS)
def test_bad_traffic_gets_the_right_answer_or_none(site, framing):
    site.write(addresses(WORDS, 0, 1)[0], 7)
    site.write((PORT, 1, 3), 30000)
    with Wire(site, framing) as wire:
        read, reply = wire.frame("03 0000 0001"), "03 02 0007"

        for byte in read:
            wire.line.write(bytes([byte]))
            time.sleep(0.002)
        wire.expect(reply)

        wire.line.write(read + wire.frame("03 0001 0001"))
        wire.expect(reply, "03 02 0000")

        # Each is a write that must not happen; a reply to it would come before the one that is expected. A
        # connection whose framing breaks is closed instead, and nothing behind the break is carried out.
        damaged = bytearray(wire.frame("06 0000 0909"))
        damaged[{"tcp": 2, "rtu": -1, "ascii": -5}[framing]] ^= 1
        for unanswered, breaks_framing in ((b"\xff\xfe:\x55", True), (damaged, True),
                                           (wire.frame("06 0000 0909", station=2), False)):
            wire.line.write(unanswered + read)
            if framing == "tcp" and breaks_framing:
                with pytest.raises(serial.SerialException):
                    wire.line.read(1)
                wire.line.close()
                wire.line = Wire(site, framing).line
            else:
                wire.expect(reply)
        assert site.read_all(WORDS, 0, 1) == [7]

        for request, exception in (("03 0000 0000", "83 03"), ("03 0000 007E", "83 03"), ("11", "91 01")):
            wire.line.write(wire.frame(request))
            wire.expect(exception)
        wire.line.write(read)
        wire.expect(reply)


@pytest.mark.parametrize("framing", ["tcp"])
def test_sixteen_clients_are_served_beside_ones_that_stall_flood_or_vanish(site, framing):
    def connect():
        return socket.create_connection(("127.0.0.1", site.device.port(TESTED_PORT)), timeout=10)

    read = bytes.fromhex("0001 0000 0006 01 03 0000 007D")
    with connect() as stalled, connect() as deaf:
        stalled.sendall(read[:9])
        with pytest.raises(ConnectionError):
            while True:
                deaf.sendall(read * 1000)
        with connect() as vanishing:
            vanishing.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            vanishing.sendall(read * 100)

        clients = [connect() for _ in range(16)]
        for _ in range(3):
            for client in clients:
                client.sendall(read)
            assert all(len(client.makefile("rb").read(259)) == 259 for client in clients)
        for client in clients:
            client.close()


@pytest.mark.parametrize("framing", ["tcp"])
def test_sixty_four_busy_clients_lose_no_request_and_a_newcomer_is_turned_away(site, framing):
    """Ten seconds: a table that gave a busy client's place away would do so at the first newcomer."""
    busy_for, slow_pause, places = 10, 1.5, 64
    clients = [socket.create_connection(("127.0.0.1", site.device.port(TESTED_PORT)), timeout=10) for _ in range(places)]
    served, failed, done = [0] * places, [], threading.Event()

    def poll(number):
        # Every eighth polls as slowly as a host that asks once a second or less.
        pause = slow_pause if number % 8 == 0 else 0
        with clients[number] as client, contextlib.suppress(OSError):
            reader = client.makefile("rb")
            while not done.wait(pause if served[number] else 0):
                transaction = served[number] % 65536
                client.sendall(struct.pack(">HHH", transaction, 0, 6) + bytes.fromhex("01 03 0000 0001"))
                if reader.read(11) != struct.pack(">HHH", transaction, 0, 5) + bytes.fromhex("01 03 02 0007"):
                    break
                served[number] += 1
            else:
                return
        failed.append(number)

    site.write(addresses(WORDS, 0, 1)[0], 7)
    pollers = [threading.Thread(target=poll, args=(number,)) for number in range(places)]
    for poller in pollers:
        poller.start()
    try:
        wait_for(lambda: all(served) or failed, "every client's first reply")
        started = time.monotonic()
        turned_away = 0
        while not failed and time.monotonic() - started < busy_for:
            reply = b""
            with socket.create_connection(("127.0.0.1", site.device.port(TESTED_PORT)), timeout=10) as newcomer:
                with contextlib.suppress(ConnectionError):
                    newcomer.sendall(bytes.fromhex("0001 0000 0006 01 03 0000 0001"))
                    reply = newcomer.recv(11)
            turned_away += reply == b""
            time.sleep(1)
    finally:
        done.set()
        for poller in pollers:
            poller.join()
    assert failed == []
    assert turned_away >= busy_for - 1
    assert min(served[1::8]) > 100 and min(served[::8]) >= busy_for / slow_pause


@pytest.mark.parametrize("framing", ["rtu"])
def test_the_slave_comes_back_with_its_cable(site, framing):
    site.cable.unplug()
    site.cable.plug_in()
    wait_until_served(site, framing)
