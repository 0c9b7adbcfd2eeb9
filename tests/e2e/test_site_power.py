"""The sample site, killed at random moments."""

import random
import subprocess
import time

from conftest import PROGRAM
from sample_site import ORIFICE_RATE, SampleSite

LOG_CAPACITY = 5000
EVERY_MINUTE = "".join(f"[slot {run}]\n2.0 = 60\n1.8 = {LOG_CAPACITY}\n" for run in ("10 orifice", "11 linear"))


def log_records(device):
    """By file and position, without those never written."""
    records = {}
    for path in device.fs.glob("qdData/*/*.LPR"):
        data = path.read_bytes()
        size = len(data) // LOG_CAPACITY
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

        if attempt % 3 == 0:  # and again during the start-up, which costs the start after it
            command = [PROGRAM, "--root", device.root, "--port-offset", str(device.offset)]
            with subprocess.Popen(command, stdout=subprocess.DEVNULL) as starting:
                time.sleep(chance.uniform(0, 0.2))
                starting.kill()
            if "BootFlag = 1" in (device.root / "board/registry.ini").read_text():
                assert subprocess.run(command, timeout=60).returncode == 0
        site.start(speed=1000)
        assert site.read(ORIFICE_RATE, "f") == rate
    assert len(closed) > 12
