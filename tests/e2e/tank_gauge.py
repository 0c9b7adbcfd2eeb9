"""A tank level gauge with one float at address 1, as the tank app polls it: `tank_gauge.py DEVICE [--clock PORT]
[TIME=LEVEL...]`.

It answers the poll "U01?" and a line end (a carriage return and a line feed) with its reading,
"U01D150.00F072E0000W0000": the level in inches, the temperature in deg F, error and warning codes. The level follows
the day: it runs straight between the points given as the time of day and the level there, and from the last point of a
day to the first of the next. The time is the host's, or with --clock the u32 at register 2002 of the Modbus TCP server
on that port of this host, as site/every-app.site serves the device's clock there: a device that runs faster than the
host then sees the day that its own clock tells.

Without points it plays the tank of site/every-app.site: 150 inches, loaded out into a truck from 10:00 on at half an
inch a minute, 36 inches, and filled again by the well from 16:00 on.
"""

import argparse
import re
import struct
import time

import serial
from pymodbus.client import ModbusTcpClient

ADDRESS, TEMPERATURE = 1, 72
EVERY_APP_TANK = ["10:00=150", "11:12=114", "16:00=114", "23:12=150"]
CLOCK = 2002
DAY = 86400


def level_at(points, second):
    """Straight between the points around that second of the day; points are (second of the day, level), in order."""
    before = max([point for point in points if point[0] <= second], default=(points[-1][0] - DAY, points[-1][1]))
    after = min([point for point in points if point[0] > second], default=(points[0][0] + DAY, points[0][1]))
    return before[1] + (after[1] - before[1]) * (second - before[0]) / (after[0] - before[0])


def parse_point(text):
    hours, minutes, level = re.fullmatch(r"(\d+):(\d\d)=([\d.]+)", text).groups()
    return int(hours) * 3600 + int(minutes) * 60, float(level)


def host_second():
    now = time.localtime()
    return now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec


def device_second(port):
    """The second of the day on the device's clock, or none while its server does not answer."""
    client = ModbusTcpClient("127.0.0.1", port=port, timeout=5)
    try:
        answer = client.read_holding_registers(CLOCK, 2, slave=1)
        return None if answer.isError() else struct.unpack(">I", struct.pack(">2H", *answer.registers))[0] % DAY
    except Exception:  # a device that is starting or gone: the gauge does not answer this time
        return None
    finally:
        client.close()


def serve(device, points, clock_port):
    with serial.Serial(device, 9600, bytesize=serial.SEVENBITS, parity=serial.PARITY_EVEN) as line:
        while query := line.read_until(b"\n"):
            if query != f"U{ADDRESS:02}?\r\n".encode():  # another gauge's poll, or no poll at all
                continue
            second = device_second(clock_port) if clock_port else host_second()
            if second is not None:
                level = level_at(points, second)
                line.write(f"U{ADDRESS:02}D{level:06.2f}F{TEMPERATURE:03}E0000W0000\r\n".encode())


if __name__ == "__main__":
    arguments = argparse.ArgumentParser()
    arguments.add_argument("device")
    arguments.add_argument("--clock", type=int)
    arguments.add_argument("points", nargs="*", default=EVERY_APP_TANK)
    options = arguments.parse_args()
    serve(options.device, sorted(map(parse_point, options.points)), options.clock)
