"""The sample site, killed at random moments while gas flows: no total, counter or open record reads less after the
start than it did before the cut, nor more than one second of flow short of it."""

import random
import struct
import time

from conftest import wait_for
from sample_site import SampleSite

SPEED = 20  # a second of the device is 50 ms, in which the values are read many times over

# What accumulates, as "slot.array.index": the orifice run (10), the turbine run (11), a pulse accumulator (12) on the
# turbine's pulses and an oil transfer (13) whose tank reads its level from the static pressure. Another app's totals
# are added here, with the site text that sets up the app.
COUNTED = {
    "orifice: accumulated volume": "10.7.21",
    "orifice: today's volume": "10.7.22",
    "orifice: accumulated energy": "10.3.84",
    "orifice: today's energy": "10.3.71",
    "orifice: this month's volume": "10.3.75",
    "turbine: accumulated volume": "11.7.8",
    "turbine: today's volume": "11.7.7",
    "turbine: accumulated uncorrected volume": "11.7.12",
    "turbine: accumulated energy": "11.3.84",
    "turbine: this month's volume": "11.3.75",
    "pulses: long-term volume": "12.3.3",
    "pulses: today's volume": "12.3.4",
    "pulses: seconds since the reset": "12.2.3",
    "oil tank: off minutes": "13.3.12",
    "oil tank: level reads": "13.3.23",
    "oil tank: good level reads": "13.3.24",
}
# Counters that only go up while the day lasts: the numbers of the running log period and day.
NUMBERED = {
    "orifice: log period": "10.1.17",
    "orifice: day": "10.1.16",
    "turbine: log period": "11.1.17",
    "turbine: day": "11.1.16",
}
COUNTED_AT, NUMBERED_AT = 2000, 2100
SITE = "".join(f"[slot {run}]\n2.0 = 60\n" for run in ("10 orifice", "11 linear")) + (
    "[slot 12 pulse]\n4.0 = 5.0.100\n3.0 = 0.5\n"
    "[slot 13 oil-transfer]\n0.2 = 1\n5.0 = 5.4.1\n"
    "[slot 1 communications]\n"
    f"map from {COUNTED_AT} as float = {' '.join(COUNTED.values())}\n"
    f"map from {NUMBERED_AT} as u16 = {' '.join(NUMBERED.values())}\n")


def read_all(site):
    counted = site.read(COUNTED_AT, f"{len(COUNTED)}f")
    numbered = site.read(NUMBERED_AT, f"{len(NUMBERED)}H")
    return dict(zip(COUNTED, counted)) | dict(zip(NUMBERED, numbered))


def read_until_killed(site, device, seconds):
    """The last values read before the cut, which are those of the last second measured or the one before it, and the
    largest step that each value took meanwhile."""
    deadline = time.monotonic() + seconds
    values = read_all(site)
    steps = dict.fromkeys(values, 0)
    while time.monotonic() < deadline:
        now = read_all(site)
        steps = {name: max(steps[name], now[name] - values[name]) for name in values}
        values = now
    device.kill()
    return values, steps


def test_a_cut_costs_at_most_the_second_in_progress(device):
    chance = random.Random(3)
    site = SampleSite(device, SITE).start(speed=SPEED)
    steps = dict.fromkeys(read_all(site), 0)
    for attempt in range(15):
        before, seen = read_until_killed(site, device, chance.uniform(0.3, 2.5))
        steps = {name: max(steps[name], seen[name]) for name in steps}
        device.start(speed=SPEED)
        site.connect()
        after = read_all(site)  # the flow thread waits out the start gate meanwhile
        for name, value in after.items():
            assert value >= before[name], f"{name} went back at cut {attempt}: {before[name]} to {value}"
            # What the restart shows is the last second kept, which is at most one second after the one read.
            if name in COUNTED:
                assert value - before[name] <= 2 * steps[name] * 1.0001, f"{name} gained at cut {attempt}"
    assert all(steps[name] > 0 for name in COUNTED), steps
    assert after["orifice: log period"] > 5
