"""Commissioning, and the sample site at work."""

import math
import re
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest

from conftest import PROGRAM, PROJECT, wait_for
from modbus_site import NullModem, words_of
from sample_site import LINEAR_RATE, ORIFICE_RATE, SAMPLE, SampleSite, commission
from test_modbus_host import meter


def test_editing_the_inputs_changes_the_flow_that_modbus_and_the_web_report(device):
    site = SampleSite(device).start()
    admin = site.log_in()
    *inputs, rate = site.read(0, "4f")
    assert inputs == [50, 500, 68]
    # Ten pulses of a tenth of a cubic foot, by the gas laws; Z is 0.9322 at the meter and 0.99786 at base conditions.
    assert site.read(LINEAR_RATE, "f")[0] == pytest.approx(86.4 * 500 / 14.73 * 519.67 / 527.67 * 0.99786 / 0.9322, rel=1e-4)

    site.set_input("differential_pressure", 100)
    wait_for(lambda: site.read(ORIFICE_RATE, "f")[0] > rate, "the new flow")
    site.let_seconds_pass()
    new_rate = site.read(ORIFICE_RATE, "f")[0]
    assert new_rate == pytest.approx(rate * math.sqrt(2), rel=3e-3)  # but for Y and Cd
    assert float(admin.read("10.7.19")) == pytest.approx(new_rate, rel=1e-6)

    wait_for(lambda: admin.read("8.1.1") != "???" and float(admin.read("8.1.1")) > 0, "a record of the trend")
    assert admin.read("9.122.0") == "0"
    site.set_input("static_pressure", 800)
    wait_for(lambda: admin.read("9.122.0") == "1", "the alarm")
    site.write(1099, "H", 7)
    assert admin.read("7.0.99") == "7"


@pytest.mark.parametrize("writes", ["10.16.3=2", "10.4.1=0.0.0~10.16.3=2~10.4.1=5.4.0"])
def test_an_input_comes_in_the_runs_unit_whichever_was_set_first(device, writes):
    site = SampleSite(device).start()
    assert site.log_in().write(writes) == "true"
    wait_for(lambda: site.read(0, "f")[0] == pytest.approx(50 * 2.4884, rel=2e-3), "the differential in mbar")


METRIC_RUN = """[slot 12 orifice]
    16.2 = 0    # kPa
    16.3 = 0
    16.5 = 0    # deg C
    4.0 = 5.4.1
    4.1 = 5.4.0
    4.2 = 5.4.2
    [slot 13 units-conversion]
    2.257 = 10.3.0      # the US run's static pressure,
    3.257 = 255         # in its own unit,
    4.257 = 33554432    # in kPa
    """


def test_each_run_that_reads_a_terminal_gets_it_in_its_own_units(device):
    site = SampleSite(device, METRIC_RUN).start()
    admin = site.log_in()
    us_run = pytest.approx([500, 68, 50], rel=1e-6)
    metric_run = pytest.approx([500 * 6.894757, 20, 50 * 0.24884], rel=2e-6)

    def readings(slot):
        return [float(value) for value in admin.read(f"{slot}.3.0~{slot}.3.3~{slot}.7.0").split("~")]

    # The metric run told the terminals its units last; the US run tells them again.
    for last in ("12.16.5=0", "10.16.5=1"):
        assert admin.write(last) == "true"
        wait_for(lambda: readings(10) == us_run and readings(12) == metric_run, f"both runs' readings after {last}")
        assert admin.read("10.11.2~12.11.2~12.11.5") == "psia~kPa~deg C"

    # A conversion to the source's own units converts from the unit of the run's register, and says so.
    assert float(admin.read("13.0.257")) == pytest.approx(500 * 6.894757, rel=2e-6)
    assert admin.read("13.1.257") == "kPa"


def test_the_metric_example_of_the_units_page_measures_the_sample_gas(device):
    # Beside it, on the same terminals, the sample's orifice run as it stands, in US units.
    page = (PROJECT / "docs/registers/units.md").read_text()
    example = re.search(r"```ini\n(.*?)```", page, re.S).group(1)
    us_run = re.search(r"\[slot 10 orifice\]\n(.*?)\n\n", SAMPLE, re.S).group(1)
    site = SampleSite(device, f"[slot 12 orifice]\n{us_run}\n{example}").start()
    admin = site.log_in()
    labels = admin.read("~".join(f"10.11.{row}" for row in (1, 2, 5, 17, 19, 20, 28))).split("~")
    assert labels == ["mm", "kPa", "deg C", "kSm3", "Sm3/hr", "kSm3/dy", "GJ"]
    site.let_seconds_pass()
    metric, us = (float(value) for value in admin.read("10.7.19~12.7.19").split("~"))
    assert metric == pytest.approx(us * 0.02831685, rel=2e-5)  # thousands of m3 and of cubic feet a day
    assert metric == pytest.approx(121.70, abs=0.005)


def test_a_site_file_connects_a_transmitter_and_polls_another_device(device, tmp_path):
    polling = """[slot 2 communications]
        0.6 = 11
        3.3 = 127.0.0.1/502
        poll station 1 function 3 from 1000 as u16 every 1 = 7.0.50 to 7.0.51"""
    site = SampleSite(device, (PROJECT / "site/transmitter.site").read_text() + polling)
    cable = NullModem(tmp_path)
    try:
        with meter("rtu", cable.peer_end, 75, 600, 60):  # mbar, bar and deg C, as the site says
            site.start("--serial", f"COM1={cable.device_end}")
            # In the run's inH2O at 60 deg F (248.84 Pa), psi (6894.757 Pa) and deg F.
            in_run_units = pytest.approx([7500 / 248.84, 600e5 / 6894.757, 140], rel=2e-5)
            wait_for(lambda: site.read(0, "3f") == in_run_units, "the readings")
    finally:
        cable.unplug()
    site.write(1000, "2H", 12, 34)
    wait_for(lambda: site.read(1050, "2H") == (12, 34), "the poll")


def test_the_factory_copy_alone_brings_the_site_back(device):
    site = SampleSite(device).start()
    rates = [site.read(address, "f") for address in (ORIFICE_RATE, LINEAR_RATE)]
    device.stop()
    for folder in ("qdData", "Flash/qdCold"):
        shutil.rmtree(device.fs / folder)
    site.start()
    assert [site.read(address, "f") for address in (ORIFICE_RATE, LINEAR_RATE)] == rates


def test_clients_are_served_while_apps_come_and_go(device):
    site = SampleSite(device, "[slot 20 orifice]\n[slot 1 communications]\nmap from 100 as float = 20.7.8\n").start()
    admin, visitor = site.log_in(), site.log_in("visitor")
    done = False

    def poll_modbus():
        while not done:
            site.modbus.read_holding_registers(100, 2, slave=1)
            assert site.read(0, "f") == (50,)

    def poll_web():
        while not done:
            assert visitor.read("20.7.8~20.0.0~20.255.0~0.4.21~10.3.0").endswith("500.000000")

    with ThreadPoolExecutor() as pool:
        clients = [pool.submit(poll_modbus), pool.submit(poll_web)]
        try:
            for app_type in [21, 10, 18, 63, 3, 26, 49, 20, 255] * 3:
                assert admin.write(f"0.3.21={app_type}") == "true"
                assert admin.read("0.3.21") == str(app_type)
        finally:
            done = True
        for client in clients:
            client.result()


@pytest.mark.parametrize("lines, complaint", [
    ("what is this", "expected a [heading]"),
    ("[slot 12 toaster]", "'toaster' is none of"),
    ("[slot 10 linear]", "slot 10 already holds an app of another kind (orifice); the slots free for a new app: 12 to"),
    ("[slot 12 trend]", "not a second one"),
    ("[slot 10 orifice]\n7.8 = two", "'two' is not a number"),
    ("[slot 10 orifice]\n0.0 = 24", "does not take '24'"),
    ("[slot 10 orifice]\n0.0 = 256", "does not take '256'"),
    ("[slot 10 orifice]\n4.0 = 5.4", "not a register address"),
    ("map from 0 as float = 99.0.0", "there is no register 99.0.0"),
    ("[slot 10 orifice]\n7.88 = 2.0", "there is no register 10.7.88"),
    ("[slot 10 orifice]\n4.0 = 5.4.99", "there is no register 5.4.99"),
    ("[slot 8 trend]\ntrend named Bore every 60 keeping 10 = 10.7.999", "there is no register 10.7.999"),
    ("[slot 10 orifice]\n0.12 = 99", "does not take '99'"),
    ("[slot 10 orifice]\n7.8 = 0", "does not take '0'"),
    ("[slot 0 system]\n0.4 = STATION-NAME-15", "does not take 'STATION-NAME-15'"),
    ("map as float = 10.7.0", "'from' is missing"),
])
def test_a_bad_line_is_named_and_nothing_is_made(device, lines, complaint):
    text = SAMPLE + lines
    done = commission(device, text)
    assert done.returncode == 1
    assert f"test.site:{len(text.splitlines())}: " in done.stderr and complaint in done.stderr
    assert [path.name for path in device.root.parent.iterdir()] == ["test.site"]


# Settings that no calculation can use, and references that no byte can hold.
REFUSED = [("10.7.8", value) for value in ("-1", "0", "1e30", "nan", "inf")] + [
    ("10.7.9", "0"), ("10.7.10", "0"), ("10.7.11", "inf"), ("10.7.12", "nan"), ("10.7.55", "-inf"),
    ("10.3.1", "-5"), ("10.3.7", "-1e38"), ("10.3.8", "-1e38"), ("10.3.16", "-1"), ("10.3.20", "-0.5"),
    ("10.7.8", "3.4e38"), ("11.7.3", "-1"), ("11.7.3", "nan"),
]


def test_a_setting_that_cannot_be_right_is_refused_whichever_way_it_comes(device):
    floats = sorted({address for address, _ in REFUSED})
    site = SampleSite(device, "[slot 1 communications]\nmap from 3000 as float = " + " ".join(floats) + "\n").start()
    admin = site.log_in()
    kept = admin.read("~".join(floats))
    for address, value in REFUSED:
        assert admin.write(f"{address}={value}") == "false", f"{address}={value}"
        reply = site.modbus.write_registers(3000 + 2 * floats.index(address), words_of("f", float(value)), slave=1)
        assert reply.isError(), f"{address}={value} by Modbus"
    assert admin.read("~".join(floats)) == kept
    # A bore that does not fit its pipe is taken, and measured as the fallback does.
    assert admin.write("10.7.8=5") == "true"

    others = {"10.0.12": "99", "9.110.0": "7.0.300", "0.0.4": "STATION-NAME-15"}
    kept = admin.read("~".join(others))
    for address, value in others.items():
        assert admin.write(f"{address}={value}") == "false", f"{address}={value}"
    assert admin.read("~".join(others)) == kept


def test_commission_names_the_ports_that_the_device_will_listen_on(device):
    file = device.root.parent / "test.site"
    file.write_text(SAMPLE)
    done = subprocess.run([PROGRAM.with_name("commission"), file, device.root, "--port-offset", "26000", "--listen",
                           "127.0.0.2"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert "--listen 127.0.0.2\n" in done.stdout  # the device keeps the offset
    assert "port_offset = 26000\n" in (device.root / "board/options.ini").read_text()
    assert "each port moved by 26000: the web on http://127.0.0.2:26080/" in done.stdout
    assert "Modbus TCP on port 26502" in done.stdout
    refused = subprocess.run([PROGRAM.with_name("commission"), file, device.root, "--port-offset", "x"],
                             capture_output=True, text=True)
    assert refused.returncode == 2 and "usage:" in refused.stderr


def test_a_device_is_never_commissioned_twice(device):
    assert commission(device, SAMPLE).returncode == 0
    assert "holds a device already" in commission(device, SAMPLE).stderr
