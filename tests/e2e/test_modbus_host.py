"""The host against a pymodbus server."""

import pytest

from conftest import wait_for
from modbus_site import BIT, BYTES, FLOAT, FLOATS, HOLDING, HOST, PORT, TESTED_PORT, U16, WORDS, Site, addresses, playing


@pytest.fixture
def site(device, tmp_path):
    made = Site(device, tmp_path)
    yield made
    made.close()


def meter(framing, place, *readings):
    return playing("modbus_meter.py", framing, place, *readings, line=None if framing == "tcp" else place)


def status(number):
    return (HOLDING, BYTES, 100 + number)


@pytest.mark.parametrize("framing", HOST)
def test_the_host_polls_pymodbus_and_outlasts_its_absence(site, framing):
    requests = [
        (3, 0, U16, addresses(WORDS, 0, 2)),
        (4, 2, FLOAT, addresses(FLOATS, 0, 2)),
        (2, 0, BIT, addresses(BYTES, 0, 3)),
        # What these write comes back with the last three.
        (6, 50, U16, addresses(WORDS, 0, 1)),
        (16, 52, FLOAT, addresses(FLOATS, 0, 2)),
        (5, 50, BIT, addresses(BYTES, 0, 1)),
        (15, 51, BIT, addresses(BYTES, 0, 3)),
        (3, 50, U16, addresses(WORDS, 10, 1)),
        (3, 52, FLOAT, addresses(FLOATS, 10, 2)),
        (1, 50, BIT, addresses(BYTES, 10, 4)),
        (3, 99, U16, addresses(WORDS, 20, 2)),  # runs over the meter's last register
    ]
    for number, request in enumerate(requests):
        site.add_request(f"{number:02}", status(number), *request)
    site.put(site.file("damaged.MRB"), b"\x03\x02\x01")
    place = site.device.port(TESTED_PORT) if framing == "tcp" else site.cable.peer_end
    site.speak(HOST[framing], f"127.0.0.1/{place}" if framing == "tcp" else "COM1:")
    site.write((PORT, 1, 0), 300)

    def results():
        values = site.read_all(WORDS, 0, 2) + site.read_all(WORDS, 10, 1) + site.read_all(FLOATS, 10, 2)
        return values + site.read_all(BYTES, 10, 4), site.read_all(BYTES, 100, len(requests))

    for _ in range(2):
        wait_for(lambda: site.read(status(0)) == 255, "the time-out")
        with meter(framing, place):
            good = [1234, 65535, 1234, 50.25, -1.5, 1, 1, 0, 1], [0] * 10 + [2]
            wait_for(lambda: results() == good, "the meter's values")
        if framing != "tcp":
            site.cable.unplug()
            site.cable.plug_in()
