"""The sample site, killed at random moments while gas flows: no total, counter or open record reads less after the
start than it did before the cut, and the runs' totals are at most a second of flow short of what a run that was not
cut would have counted by then. Some starts are cut too, before they complete."""

import random
import struct
import subprocess
import time

from conftest import PROGRAM, wait_for
from sample_site import LINEAR_RATE, ORIFICE_RATE, SampleSite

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
# Counts that step by one now and then (a minute ended, a level read), in a second that the readings before a cut may
# not have seen yet.
STEP_AT_LEAST = dict.fromkeys(("oil tank: off minutes", "oil tank: level reads", "oil tank: good level reads"), 1)
# Counters that only go up while the day lasts: the numbers of the running log period and day.
NUMBERED = {
    "orifice: log period": "10.1.17",
    "orifice: day": "10.1.16",
    "turbine: log period": "11.1.17",
    "turbine: day": "11.1.16",
}
# Those that grow by the run's rate, a day's flow as its wire address holds it, every second that it measures.
AT_THE_RATE = {"orifice: accumulated volume": ORIFICE_RATE, "turbine: accumulated volume": LINEAR_RATE}
COUNTED_AT, NUMBERED_AT, CLOCK_AT = 2000, 2100, 2200
SITE = "".join(f"[slot {run}]\n2.0 = 60\n" for run in ("10 orifice", "11 linear")) + (
    "[slot 12 pulse]\n4.0 = 5.0.100\n3.0 = 0.5\n"
    "[slot 13 oil-transfer]\n0.2 = 1\n5.0 = 5.4.1\n"
    "[slot 1 communications]\n"
    f"map from {COUNTED_AT} as float = {' '.join(COUNTED.values())}\n"
    f"map from {NUMBERED_AT} as u16 = {' '.join(NUMBERED.values())}\n"
    f"map from {CLOCK_AT} as u32 = 0.9.0\n")


def read_all(site):
    counted = site.read(COUNTED_AT, f"{len(COUNTED)}f")
    numbered = site.read(NUMBERED_AT, f"{len(NUMBERED)}H")
    return dict(zip(COUNTED, counted)) | dict(zip(NUMBERED, numbered))


def read_clock(site):
    return site.read(CLOCK_AT, "I")[0]


def read_until_killed(site, device, seconds, chance):
    """The last values read before the cut and the device's second when they were read, the largest step that each
    value took meanwhile, and the device's second at the cut, which comes a few seconds of the device after the read.

    The cut comes while the runs measure. A start counts nothing until its flow thread has passed the start gate, some
    seconds of the device after the restart, which a slow build can still be in when a short read ends; cuts in the
    start are the other starts' to test."""
    started = read_all(site)
    wait_for(lambda: all(read_all(site)[name] > started[name] for name in AT_THE_RATE), "the runs to measure")
    deadline = time.monotonic() + seconds
    values = read_all(site)
    steps = dict.fromkeys(values, 0)
    while time.monotonic() < deadline:
        now = read_all(site)
        steps = {name: max(steps[name], now[name] - values[name]) for name in values}
        values = now
    values = read_all(site)
    read_at = read_clock(site)  # after the values, which are of this second or one before it
    time.sleep(chance.uniform(0, 0.2))
    device.kill()
    # Lockstep time keeps its distance from the host's clock in this file at every step, so that it goes on from there.
    offset = int((device.root / "board/clock-offset.txt").read_text().split()[0])
    return values, steps, read_at, int(time.time()) + offset


def cut_the_start(device, chance):
    """The power goes again at a random moment of the start; the next start goes on all the same. What a start that
    passed its gate measured before the cut is the device's to keep."""
    command = [PROGRAM, "--root", device.root, "--port-offset", device.offset, "--speed", SPEED]
    command = [str(word) for word in command]
    with subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as starting:
        time.sleep(chance.uniform(0, 0.6))
        starting.kill()


def test_a_cut_costs_at_most_the_second_in_progress(device):
    chance = random.Random(3)
    site = SampleSite(device, SITE).start(speed=SPEED)
    steps = dict.fromkeys(read_all(site), 0)
    rates = {name: site.read(address, "f")[0] / 86400 for name, address in AT_THE_RATE.items()}  # the inputs hold
    for attempt in range(15):
        before, seen, read_at, cut_at = read_until_killed(site, device, chance.uniform(0.3, 2.5), chance)
        steps = {name: max(steps[name], seen[name]) for name in steps}
        start_was_cut = attempt % 3 == 2
        if start_was_cut:
            cut_the_start(device, chance)
        device.start(speed=SPEED)
        site.connect()
        after = read_all(site)  # the flow thread waits out the start gate meanwhile
        for name, value in after.items():
            assert value >= before[name], f"{name} went back at cut {attempt}: {before[name]} to {value}"
            # Nor more than the steps of the seconds up to the cut and the one in progress.
            if name in COUNTED and not start_was_cut:
                limit = max(steps[name], STEP_AT_LEAST.get(name, 0)) * (cut_at - read_at + 2) * 1.0001
                assert value - before[name] <= limit, f"{name} gained at cut {attempt}"
        for name, per_second in rates.items():
            # A run that was not cut counts every second up to the cut; this one may lose the second in progress, and
            # the cut's second is one late when the host's second turned between the device's last step and the cut.
            uncut = before[name] + per_second * (cut_at - read_at)
            assert after[name] >= uncut - 2 * per_second, (
                f"{name} at cut {attempt}: {(uncut - after[name]) / per_second:.1f} s short of an uncut run")
            # What the restart shows is the last second kept, which is at most one second after the cut.
            assert start_was_cut or after[name] <= uncut + 2 * per_second, f"{name} gained at cut {attempt}"
    assert all(steps[name] > 0 for name in COUNTED), steps
    assert after["orifice: log period"] > 5
