"""The sample site, killed at random moments, and right after the answer to a write."""

import random
import subprocess
import time

import pytest

from conftest import PROGRAM, wait_for
from sample_site import ORIFICE_RATE, SampleSite

LOG_CAPACITY = 5000
EVERY_MINUTE = "".join(f"[slot {run}]\n2.0 = 60\n1.8 = {LOG_CAPACITY}\n" for run in ("10 orifice", "11 linear"))


def log_records(device, files="qdData/*/*.LPR", capacity=LOG_CAPACITY):
    """By file and position, without those never written."""
    records = {}
    for path in device.fs.glob(files):
        data = path.read_bytes()
        size = len(data) // capacity
        records |= {(path, at): data[at:at + size] for at in range(0, len(data), size) if any(data[at:at + size])}
    return records


def test_it_always_comes_back_with_its_settings_and_closed_records(device):
    chance = random.Random(1)
    site = SampleSite(device, EVERY_MINUTE).start(speed=1000)
    rate = site.read(ORIFICE_RATE, "f")
    closed = {}
    for attempt in range(12):
        time.sleep(chance.uniform(0, 0.3))
        device.kill()
        records = log_records(device)
        assert closed.items() <= records.items()
        running = {max(key for key in records if key[0] == path) for path, _ in records}
        closed = {key: record for key, record in records.items() if key not in running}

        if attempt % 3 == 0:  # and again during the start-up, after which the next start goes on
            command = [PROGRAM, "--root", device.root, "--port-offset", str(device.offset)]
            with subprocess.Popen(command, stdout=subprocess.DEVNULL) as starting:
                time.sleep(chance.uniform(0, 0.2))
                starting.kill()
        site.start(speed=1000)
        assert site.read(ORIFICE_RATE, "f") == rate
    assert len(closed) > 12


FACILITY, HOLDING_WIRE = 12, 1000


@pytest.mark.parametrize("speed", [1, 1000])
def test_what_was_answered_outlives_a_cut_that_follows_at_once(device, speed):
    """A setting of the orifice run, the facility's name and the device's station and host names over the web, and a
    holding register over Modbus, each answered, and the power gone at once. Above speed 1 the host is not asked to
    sync, but the order is the same."""
    site = SampleSite(device).start(speed=speed)
    web = site.log_in()
    assert web.write(f"0.3.{FACILITY + 1}=108") == "true"
    wait_for(lambda: web.read(f"0.3.{FACILITY + 1}") == "108", "the facility app")
    for attempt in range(1, 4):
        bore, name, held = 2 + attempt / 8, f"Station {attempt}", 100 + attempt
        station, host = f"NORTH{attempt:05}", f"well-{attempt}"
        assert web.write(f"10.7.8={bore}~{FACILITY}.100.1={name}~0.0.4={station}~0.0.15={host}") == "true"
        site.write(HOLDING_WIRE, "H", held)
        device.kill()
        site.start(speed=speed)
        web = site.log_in()
        assert web.read(f"10.7.8~{FACILITY}.100.1") == f"{bore:.6f}~{name}"
        assert site.read(HOLDING_WIRE, "H") == (held,)
        assert web.read("0.0.4~0.0.15") == f"{station}~{host}"
