"""A contract day of the sample site, as fast as it will go."""

import pytest

from conftest import PROGRAM, wait_for
from sample_site import LINEAR_RATE, ORIFICE_RATE, SampleSite

HOUR, DAY = 3600, 86400
# Under a sanitizer, the day's first hours stand in for it.
HOURS = 24 if PROGRAM.parent.name == "release" else 2

MAPS = """[slot 1 communications]
map from 100 as u32 = 0.9.0 10.2.4 11.2.4
map from 200 as float = 10.205.0 to 10.205.23 10.225.1
map from 300 as float = 11.205.0 to 11.205.23 11.225.1
map from 400 as u16 = 10.208.0 to 10.208.23 11.208.0 to 11.208.23
"""


def test_the_records_agree_with_rate_times_time(device):
    site = SampleSite(device, MAPS).start(speed=100000)
    midnight = (site.read(100, "I")[0] // DAY + 2) * DAY
    site.write(100, "I", midnight - 120)
    wait_for(lambda: site.read(100, "I")[0] > midnight + HOURS * HOUR + 10, "the day's end", seconds=800)

    assert site.read(102, "2I") == (0, 0), "missed seconds"
    for rate_address, records, seconds in [(ORIFICE_RATE, 200, 400), (LINEAR_RATE, 300, 424)]:
        (per_day,) = site.read(rate_address, "f")
        assert site.read(seconds, f"{HOURS}H") == (HOUR,) * HOURS
        assert site.read(records, f"{HOURS}f") == pytest.approx([per_day / 24] * HOURS, rel=50e-6)
        if HOURS == 24:
            assert site.read(records + 48, "f")[0] == pytest.approx(per_day, rel=50e-6)
