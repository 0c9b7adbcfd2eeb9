"""The sample site, commissioned and reached as its users would."""

import struct
import subprocess

from pymodbus.client import ModbusTcpClient

from conftest import PROGRAM, PROJECT, is_listening, wait_for
from modbus_site import words_of
from web import LOGGED_IN, Curl

SAMPLE = (PROJECT / "site/sample.site").read_text()
ORIFICE_RATE, LINEAR_RATE, LINEAR_TOTAL = 6, 14, 18  # wire addresses


def commission(device, text):
    file = device.root.parent / "test.site"
    file.write_text(text)
    return subprocess.run([PROGRAM.with_name("commission"), file, device.root], capture_output=True, text=True)


class SampleSite:
    def __init__(self, device, more=""):
        self.device = device
        done = commission(device, SAMPLE + "[slot 4 web]\n102.0 = 60000\n" + more)  # sessions follow the fast clock
        assert done.returncode == 0, done.stderr

    def start(self, *options, speed=20):
        self.device.start(*options, speed=speed)
        self.connect()
        self.let_seconds_pass()
        return self

    def let_seconds_pass(self):
        """Enough for the rates to settle: they use the factors of the second before."""
        for _ in range(3):
            total = self.read(LINEAR_TOTAL, "f")
            wait_for(lambda: self.read(LINEAR_TOTAL, "f") != total, "the flow")

    def connect(self):
        wait_for(lambda: is_listening(self.device.port(502)), "the Modbus server")
        self.modbus = ModbusTcpClient("127.0.0.1", port=self.device.port(502), timeout=30)

    def read(self, address, layout):
        words = self.modbus.read_holding_registers(address, struct.calcsize(">" + layout) // 2, slave=1).registers
        return struct.unpack(">" + layout, struct.pack(f">{len(words)}H", *words))

    def write(self, address, layout, *values):
        assert not self.modbus.write_registers(address, words_of(layout, *values), slave=1).isError()

    def log_in(self, name="admin"):
        client = Curl(self.device, name)
        wait_for(lambda: client.log_in() == LOGGED_IN, "the login")
        return client

    def set_input(self, key, value):
        set_input(self.device, key, value)


def set_input(device, key, value):
    """What a terminal of the board sees from now on."""
    path = device.root / "board/inputs.ini"
    others = [line for line in path.read_text().splitlines() if not line.startswith(key)]
    draft = path.with_suffix(".new")
    draft.write_text("\n".join(others + [f"{key} = {value}", ""]))
    draft.replace(path)
