"""The pulse accumulator and the oil transfer, killed at random moments while they count."""

import random
import struct
import time

from sample_site import SampleSite

PULSE, OIL = 12, 13
# 10 pulses a second from the I/O app at half a unit each; the tank's level from the I/O's static pressure.
APPS = f"""
[slot {PULSE} pulse]
4.0 = 5.0.100
3.0 = 0.5

[slot {OIL} oil-transfer]
0.2 = 1
5.0 = 5.4.1

[slot 1 communications]
map from 42 as float = {PULSE}.3.3
map from 44 as u32 = {PULSE}.2.3 {OIL}.3.11 {OIL}.3.12 {OIL}.3.23 {OIL}.3.24
"""
PULSE_RATE = 5  # a second
SPEED = 60  # a minute of the tank's counts a second, and few seconds of the pulses between a read and a kill

# The battery store of a slot: two copies, each a seal (mark, size, owner, sequence, check) and the block.
SEAL = struct.Struct("<IIQQQ")
MARK = 0x54544142
PULSE_BLOCK = 84
OIL_BLOCK = 18 * 1396
# In the pulse's block: seconds since the reset at 36 and the long-term total at 48 (today's starts again at the
# contract hour, which a new device soon reaches). In a tank's record
# of the oil transfer: run and off minutes at 368 and 372, reads and good reads at 416 and 420.
PULSE_FIELDS = ((36, "I"), (48, "f"))
OIL_FIELDS = ((368, "I"), (372, "I"), (416, "I"), (420, "I"))


def kept(device, slot, capacity, fields):
    """The figures of the newest sealed copy in the slot's battery store."""
    data = (device.root / f"board/battery/slot-{slot}.bin").read_bytes()
    copies = []
    for at in (0, SEAL.size + capacity):
        mark, size, _, sequence, _ = SEAL.unpack_from(data, at)
        if mark == MARK:
            copies.append((sequence, data[at + SEAL.size:at + SEAL.size + size]))
    block = max(copies)[1]
    return tuple(struct.unpack_from("<" + kind, block, offset)[0] for offset, kind in fields)


def figures(site):
    """In one read, so that a pass of either app comes before all or after all of it."""
    long_term, seconds, run, off, reads, good = site.read(42, "f5I")
    return (seconds, long_term), (run, off, reads, good)


def test_no_count_goes_back_and_a_cut_costs_at_most_the_second_in_progress(device):
    chance = random.Random(33)
    site = SampleSite(device, APPS).start(speed=SPEED)
    for _ in range(10):
        time.sleep(chance.uniform(0.2, 1.5))
        before = figures(site)
        device.kill()
        pulse, oil = kept(device, PULSE, PULSE_BLOCK, PULSE_FIELDS), kept(device, OIL, OIL_BLOCK, OIL_FIELDS)
        # What a cut keeps is what the run had, or the one second or minute that it counted after the read.
        assert 0 <= pulse[0] - before[0][0] <= 1, (before, pulse)
        assert pulse[1] - before[0][1] in (0, PULSE_RATE), (before, pulse)
        assert all(0 <= kept - read <= 1 for kept, read in zip(oil, before[1])), (before, oil)

        site.start(speed=SPEED)
        after = figures(site)
        assert all(now >= then for now, then in zip(after[0], pulse)), (pulse, after)
        assert all(now >= then for now, then in zip(after[1], oil)), (oil, after)
    assert after[0][0] > 300 and after[1][2] > 5, after
