"""An orifice run that measures from a transmitter, played by pymodbus on a pseudo-terminal."""

import pytest

from conftest import wait_for
from modbus_site import Site
from test_modbus_host import meter

TRANSMITTERS, RUN, METRIC_RUN = 5, 11, 12  # slots
INPUT_FAULTS = 0xE0


@pytest.fixture
def site(device, tmp_path):
    made = Site(device, tmp_path, {TRANSMITTERS: 12, RUN: 20, METRIC_RUN: 20})
    yield made
    made.close()


def test_a_run_measures_from_a_transmitter_and_holds_while_it_is_silent(site):
    settings = {(0, 2): 7, (0, 12): 0x41, (1, 0): 300, (200, 0): 2, (201, 0): 401, (202, 0): 1, (3, 3): "COM1:"}
    for register, value in settings.items():
        site.write((TRANSMITTERS, *register), value)
    for source, value in enumerate([1, 0, 2]):
        site.point((RUN, 4, source), (TRANSMITTERS, 205, value))

    def is_held():
        return site.read((RUN, 0, 70)) == 1

    def measures():
        inputs = [site.read((RUN, *register)) for register in [(7, 0), (3, 0), (3, 3)]]
        return not is_held() and inputs == pytest.approx([100.466, 145.038, 68], abs=0.001) and site.read((RUN, 7, 19)) > 0

    for _ in range(2):
        with meter("rtu", site.cable.peer_end):
            wait_for(measures, "the flow", 25)
            assert site.read((TRANSMITTERS, 206, 0)) == 0
        wait_for(is_held, "the run's alarm", 25)
        assert site.read((TRANSMITTERS, 206, 0)) == 255
        assert int(site.read((RUN, 9, 0))) & INPUT_FAULTS
        site.cable.unplug()
        site.cable.plug_in()


def test_two_runs_in_different_units_read_the_transmitter_alike(site):
    settings = {(0, 2): 7, (0, 12): 0x41, (1, 0): 300, (200, 0): 2, (201, 0): 401, (202, 0): 1, (3, 3): "COM1:"}
    for register, value in settings.items():
        site.write((TRANSMITTERS, *register), value)
    for run in (RUN, METRIC_RUN):
        for source, value in enumerate([1, 0, 2]):
            site.point((run, 4, source), (TRANSMITTERS, 205, value))
    # kPa for both pressures and deg C, told the transmitter after the US run told it its own
    for row, code in [(2, 0), (3, 0), (5, 0)]:
        site.write((METRIC_RUN, 16, row), code)

    def readings(run):
        return [site.read((run, *register)) for register in [(7, 0), (3, 0), (3, 3)]]

    us = pytest.approx([100.466, 145.038, 68], abs=0.001)
    metric = pytest.approx([100.466 * 0.2488431, 145.038 * 6.894757, 20], rel=3e-5)
    with meter("rtu", site.cable.peer_end):
        wait_for(lambda: readings(RUN) == us and readings(METRIC_RUN) == metric, "each run's own units", 25)
        site.write((RUN, 16, 5), 1)  # the US run tells the transmitter again
        wait_for(lambda: readings(RUN) == us and readings(METRIC_RUN) == metric, "after the US run told it last", 25)


def test_a_transmitter_that_sends_values_no_device_reads_fails_them_and_adds_no_gas(site):
    """A float read in the wrong word order, or a device's own word for "no value": the polls succeed, but not one of
    those values reaches the run, and the system log says why."""
    settings = {(0, 2): 7, (0, 12): 0x41, (1, 0): 300, (200, 0): 2, (201, 0): 401, (202, 0): 1, (3, 3): "COM1:"}
    for register, value in settings.items():
        site.write((TRANSMITTERS, *register), value)
    for source, value in enumerate([1, 0, 2]):
        site.point((RUN, 4, source), (TRANSMITTERS, 205, value))
    accumulated = site.read((RUN, 7, 21))
    system_log = site.device.fs / "qdData/System.log"
    told = [
        b"JMT 1: differential pressure 4e+37 is beyond any process, and no reading",
        b"JMT 1: static pressure nan is no number, and no reading",
        b"JMT 1: temperature 1e+38 is beyond any process, and no reading",
    ]

    with meter("rtu", site.cable.peer_end, "4e37", "nan", "1e38"):
        wait_for(lambda: all(line in system_log.read_bytes() for line in told), "the system log's lines", 25)
        wait_for(lambda: site.read((RUN, 0, 70)) == 1, "the run's hold", 25)
        assert site.read((TRANSMITTERS, 206, 0)) == 0, "the polls themselves succeed"
        assert site.read((RUN, 7, 19)) == 0
        assert site.read((RUN, 7, 22)) == 0
        assert site.read((RUN, 7, 21)) == accumulated
