"""Pump drives of the kind that takes one-byte commands, played by pymodbus: `pump_drive.py rtu DEVICE FOLDER STATIONS`
or `tcp PORT FOLDER STATIONS`.

Each station answers its fast read from register 43 on: the voltage (43), the current (50, 200 while it runs) and three
fault words (54 to 56, 10 in the first while it is tripped), with a time code at 52 and the settings that the test puts
in "words" (lines "STATION REGISTER VALUE"). Its command register 100 starts it on 170, stops it on 221 and resets a
trip on 119; every word written there is logged in "commands" as "STATION VALUE". A line "trip STATION" in "words" trips
it, "refuse STATION" has it answer its fast read with an exception.
"""

import sys
from pathlib import Path

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext

from modbus_peer import serve

FAST, CURRENT, FAULT, TIME_CODE, COMMAND = 43, 50, 54, 52, 100
START, STOP, RESET = 170, 221, 119


class Drive(ModbusSequentialDataBlock):
    def __init__(self, station, folder):
        super().__init__(0, [0] * 600)
        self.station, self.folder = station, folder
        self.running = self.tripped = False
        self.seen = set()

    def _lines(self):
        try:
            return [line.split() for line in (self.folder / "words").read_text().splitlines() if line.strip()]
        except FileNotFoundError:
            return []

    def _refresh(self):
        lines = self._lines()
        for words in lines:
            if words[0] == "trip" and int(words[1]) == self.station and tuple(words) not in self.seen:
                self.seen.add(tuple(words))
                self.tripped, self.running = True, False
            elif words[0].isdigit() and int(words[0]) == self.station:
                super().setValues(int(words[1]), [int(words[2], 0)])
        super().setValues(CURRENT, [200 if self.running else 0])
        super().setValues(FAULT, [10 if self.tripped else 0])
        return lines

    def validate(self, address, count=1):
        refused = ["refuse", str(self.station)] in self._lines()
        return super().validate(address, count) and not (refused and address == FAST)

    def getValues(self, address, count=1):
        self._refresh()
        return super().getValues(address, count)

    def setValues(self, address, values):
        if not isinstance(values, list):
            values = [values]
        for offset, value in enumerate(values):
            if address + offset == COMMAND:
                with (self.folder / "commands").open("a") as log:
                    log.write(f"{self.station} {value}\n")
                if value == START:
                    self.running = not self.tripped
                elif value == STOP:
                    self.running = False
                elif value == RESET:
                    self.tripped = False
        super().setValues(address, values)


def play(framing, place, folder, stations):
    drives = {n: ModbusSlaveContext(hr=Drive(n, Path(folder)), zero_mode=True) for n in range(1, int(stations) + 1)}
    serve(framing, place, drives)


play(*sys.argv[1:])
