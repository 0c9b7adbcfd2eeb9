"""A device for the Modbus tests, set up the way a technician could: by files, and by Modbus writes to its settings."""

import contextlib
import itertools
import os
import struct
import subprocess
import sys
from pathlib import Path

from pymodbus.client import ModbusTcpClient

from conftest import is_listening, wait_for

COMMUNICATIONS, HOLDING_REGISTERS = 3, 10
CONSOLE, PORT, HOLDING = 1, 2, 4  # slots: the server through which we set up, the app under test, the values

SLAVE = {"ascii": 1, "rtu": 5, "tcp": 12}
HOST = {"ascii": 8, "rtu": 9, "tcp": 11}
U16, U32, FLOAT, BIT, STRUCTURE = range(5)
WORDS, FLOATS, BYTES = range(3)  # holding arrays
CONSOLE_PORT, TESTED_PORT = 80, 502  # no web app runs here


def addresses(array, first, count):
    return [(HOLDING, array, first + i) for i in range(count)]


def packed(entries):
    return b"".join(struct.pack("<BBH", *entry) for entry in entries)


def words_of(layout, *values):
    data = struct.pack(">" + layout, *values)
    return list(struct.unpack(f">{len(data) // 2}H", data))


class NullModem:
    """Two pseudo-terminals, joined."""

    def __init__(self, folder):
        self.device_end, self.peer_end = folder / "ttyDevice", folder / "ttyPeer"
        self.plug_in()

    def plug_in(self):
        self._socat = subprocess.Popen(["socat", *(f"pty,raw,echo=0,link={end}" for end in (self.device_end, self.peer_end))])
        wait_for(lambda: self.device_end.exists() and self.peer_end.exists(), "the pseudo-terminals")

    def unplug(self):
        self._socat.kill()  # it can miss a SIGTERM that comes just before it goes to sleep
        self._socat.wait()
        for end in (self.device_end, self.peer_end):
            end.unlink(missing_ok=True)


def holds_open(process, path):
    """Whether the process has the file open: a peer that has opened its line reads what comes on it."""
    target, folder = os.path.realpath(path), f"/proc/{process.pid}/fd"
    try:
        return any(os.readlink(f"{folder}/{fd}") == target for fd in os.listdir(folder))
    except FileNotFoundError:  # the process, or a file that it had open, is gone
        return False


@contextlib.contextmanager
def playing(program, *words, line=None):
    """A field device played by one of the programs beside this file; on a line, from the moment it holds it open."""
    process = subprocess.Popen([sys.executable, "-B", Path(__file__).with_name(program), *map(str, words)])
    try:
        if line is not None:
            wait_for(lambda: process.poll() is not None or holds_open(process, line), f"{program} on {line}")
            assert process.poll() is None, f"{program} ended"
        yield process
    finally:
        process.kill()
        process.wait()


class Site:
    def __init__(self, device, folder, apps={}):
        self.device = device
        self.cable = NullModem(folder)
        self._numbers = itertools.count(0, 40)
        self._mapped = {}

        device.write_app_table({CONSOLE: COMMUNICATIONS, PORT: COMMUNICATIONS, HOLDING: HOLDING_REGISTERS, **apps})
        settings = bytearray(160)
        settings[65:67] = str(CONSOLE_PORT).encode()
        settings[136] = SLAVE["tcp"]
        self.put(device.fs / "qdData/Comm-1/Comm.cfg", bytes([COMMUNICATIONS, 1, 0]) + settings)
        self._start()

        self.write((HOLDING, 255, 255), 3)
        for array, register_type in {WORDS: 4, FLOATS: 7, BYTES: 2}.items():
            self.write((HOLDING, 253, array), register_type)
            self.write((HOLDING, 255, array), 200)

    def _start(self):
        self.device.start("--serial", f"COM1={self.cable.device_end}", speed=20)
        wait_for(lambda: is_listening(self.device.port(CONSOLE_PORT)), "the console")
        self._console = ModbusTcpClient("127.0.0.1", port=self.device.port(CONSOLE_PORT), timeout=30)

    def restart(self):
        """The orderly shutdown, and a start on the same root."""
        self._console.close()
        self.device.stop()
        self._start()

    def close(self):
        self._console.close()
        self.cable.unplug()

    @staticmethod
    def put(path, content):
        path.parent.mkdir(parents=True, exist_ok=True)
        unfinished = path.with_suffix(".new")
        unfinished.write_bytes(content)
        unfinished.rename(path)

    def file(self, name, slot=PORT):
        return self.device.fs / f"qdData/Comm-{slot}/Modbus" / name

    def add_map(self, data_type, first, entries, slot=PORT):
        head = struct.pack("<BBBBBHHB", 3, 0, 2, 0, data_type, first, len(entries), 1)
        self.put(self.file(f"{data_type}-{first}.MRM", slot), head + packed(entries))

    def add_request(self, name, status, function, first, kind, entries, station=1):
        """Sent every second."""
        head = struct.pack("<BHBI4sBBBHHB", 3, 0x0102, 3, 0, packed([status]), 0, station, function, first, len(entries), kind)
        self.put(self.file(name + ".MRB"), head + packed(entries))

    def speak(self, protocol, port_name):
        self.write((PORT, 0, 2), 7)
        self.write((PORT, 1, 0), 5000)
        self.write((PORT, 0, 6), protocol)
        self.write((PORT, 3, 3), port_name)

    def _number(self, data_type, address):
        if (data_type, address) not in self._mapped:
            self._mapped[data_type, address] = number = next(self._numbers)
            self.add_map(data_type, number, [address], CONSOLE)
        return self._mapped[data_type, address]

    def write(self, address, value):
        data_type, words = (STRUCTURE, words_of("66s", value.encode())) if isinstance(value, str) else (FLOAT, words_of("f", value))
        self._check(self._console.write_registers(self._number(data_type, address), words, slave=1), address)

    def point(self, address, target):
        """Writes a register that holds the address of another."""
        words = list(struct.unpack(">2H", packed([target])[::-1]))
        self._check(self._console.write_registers(self._number(STRUCTURE, address), words, slave=1), address)

    def _check(self, reply, address):
        assert not reply.isError(), f"writing {address}: {reply}\n{self.device.console()}"

    def read(self, address):
        words = self._console.read_holding_registers(self._number(FLOAT, address), 2, slave=1).registers
        return struct.unpack(">f", struct.pack(">2H", *words))[0]

    def read_text(self, address):
        words = self._console.read_holding_registers(self._number(STRUCTURE, address), 33, slave=1).registers
        return struct.pack(f">{len(words)}H", *words).split(b"\0")[0].decode()

    def read_all(self, array, first, count):
        return [self.read(address) for address in addresses(array, first, count)]
