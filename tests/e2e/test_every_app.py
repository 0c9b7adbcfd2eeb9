"""The site of every app: commissioned, started, and replayed for a day from a fixed clock."""

import re
import struct
import xml.etree.ElementTree as ElementTree

import pytest
from pymodbus.client import ModbusTcpClient

from conftest import PROJECT, is_listening, wait_for
from modbus_site import NullModem
from sample_site import commission
from test_modbus_host import meter
from test_pump import drives
from test_web_alarms import records_of
from web import LOGGED_IN, Curl, CONTENT

SITE = (PROJECT / "site/every-app.site").read_text()
KINDS = re.findall(r'\{AppType::\w+, "([a-z0-9-]+)"\}', (PROJECT / "tools/AppKeywords.h").read_text())
PLACED = {int(slot): kind for slot, kind in re.findall(r"^\[slot (\d+) ([a-z0-9-]+)\]", SITE, re.M)}
MADE = {**PLACED, 2: "communications", 3: "communications"}  # slots 1 to 3 always hold one
RUNS = [*range(10, 19), 41]
ENRON_GAS_RUNS = [0, 1, 2, 3, 4, 6, 7]  # devices of the Enron view; device 5 is the NGL run, whose records it has not
SHUTDOWN, PLUNGER, PID, OIL_TRANSFER, NOZZLE, TRANSMITTERS, PUMPS, FACILITY = 27, 24, 23, 29, 14, 34, 39, 40
SHUTDOWN_STATE, PLUNGER_STATE, CLOCK = 2000, 2001, 2002  # wire addresses of the station's map
RUNNING, TRIPPED = 2, 4  # states of the shutdown
ENRON_PORT = 2502  # under the device's offset
SPARE = 255
WELL_APPS = [PLUNGER, 25, SHUTDOWN, OIL_TRANSFER, 30, PUMPS]
START = "01/15/24 23:58:00"  # two minutes before the contract day that the replay runs through
DAY = "01/16/2024"
DAY_START = 1705363200  # its first second, as the device counts them
PLANTED_AFTER = 20 * 3600  # seconds into the day


def type_code(kind):
    """As the page of the kind in docs/registers gives it."""
    page = (PROJECT / f"docs/registers/{kind}.md").read_text()
    return int(re.search(r"^App type (\d+)\.", page, re.M).group(1))


def card_values():
    """The registers that the operator page shows on each app's card, by type code."""
    definitions = ElementTree.parse(CONTENT / "appDefs/OperatorLayoutAppDefs.xml").getroot()
    return {int(app.get("type")): [value.get("reg") for value in app.iter("Value")] for app in definitions}


@pytest.fixture
def site(device):
    done = commission(device, SITE)
    assert done.returncode == 0, done.stderr
    return device


def log_in(device):
    client = Curl(device, "admin")
    wait_for(lambda: client.log_in() == LOGGED_IN, "the login")
    return client


def modbus(device, port=502):
    wait_for(lambda: is_listening(device.port(port)), f"the Modbus server on {port}")
    return ModbusTcpClient("127.0.0.1", port=device.port(port), timeout=30)


def test_commissioning_makes_every_kind_of_app_in_its_slot(site):
    assert set(PLACED.values()) == set(KINDS), "a kind of app that the site leaves out"
    table = (site.fs / "qdData/appTable.cfg").read_bytes()
    types = {slot: table[66 * slot] for slot in range(len(table) // 66)}
    assert {slot: code for slot, code in types.items() if code != SPARE} == {
        slot: type_code(kind) for slot, kind in MADE.items()
    }


def test_the_device_starts_with_every_app_and_serves_its_pages_and_its_map(site):
    site.start(speed=20)
    startup = (site.fs / "qdData/Startup.log").read_text(errors="replace")
    assert len(re.findall(r"^\S+ \S+ App \d+: ", startup, re.M)) == len(MADE), startup

    admin = log_in(site)
    assert admin.status("/") in (200, 302)
    assert admin.status("/appDefs/OperatorLayoutAppDefs.xml") == 200
    for slot, kind in MADE.items():
        assert admin.read(f"0.3.{slot + 1}") == str(type_code(kind)), kind  # as the system app lists it
        shown = card_values().get(type_code(kind), [])
        if shown:
            values = admin.read("~".join(f"{slot}.{reg}" for reg in shown)).split("~")
            assert "???" not in values, (kind, dict(zip(shown, values)))

    # The facility model holds the meter runs, the wells and the devices that the site placed in it.
    count = int(admin.read(f"{FACILITY}.105.3"))
    placed = {int(slot) for slot in admin.read("~".join(f"{FACILITY}.124.{n}" for n in range(count))).split("~")}
    assert {*RUNS, *WELL_APPS, TRANSMITTERS, 32, 35, 38} <= placed, placed

    client = modbus(site)
    rates = client.read_holding_registers(0, 20, slave=1)
    assert not rates.isError()
    floats = struct.unpack(">10f", struct.pack(">20H", *rates.registers))
    assert floats[3] > 0 and floats[7] > 0, floats  # the orifice and turbine runs' rates
    assert not client.read_holding_registers(1000, 100, slave=1).isError()
    assert client.read_holding_registers(SHUTDOWN_STATE, 1, slave=1).registers == [RUNNING]
    client.close()


def test_the_transmitter_and_the_pump_drives_answer_on_their_lines_and_none_is_lost(site, tmp_path):
    lines = {}
    try:
        for name in ("COM1", "COM5"):
            (tmp_path / name).mkdir()
            lines[name] = NullModem(tmp_path / name)
        serial = [word for name, line in lines.items() for word in ("--serial", f"{name}={line.device_end}")]
        with meter("rtu", lines["COM1"].peer_end), drives("rtu", lines["COM5"].peer_end, tmp_path):
            site.start(*serial, speed=20)
            admin = log_in(site)

            def polled():
                return admin.read(f"{TRANSMITTERS}.206.0~{PUMPS}.100.109").split("~") == ["0", "1"]

            wait_for(polled, "the answers of the transmitter and the drive")
            # The nozzle run measures from the transmitter, at 250 mbar, 10 bar and 20 deg C.
            def inputs():
                return [float(value) for value in admin.read(f"{NOZZLE}.7.0~{NOZZLE}.3.0~{NOZZLE}.3.3").split("~")]

            wait_for(lambda: inputs() == pytest.approx([100.466, 145.038, 68], abs=0.001), "the nozzle run's inputs", 25)
            site.stop()
    finally:
        for line in lines.values():
            line.unplug()


@pytest.mark.xfail(reason="the operator page's definitions give most kinds of app no value to show, and so no card")
def test_the_operator_page_has_a_card_for_every_app():
    cards = card_values()
    assert [kind for kind in MADE.values() if not cards.get(type_code(kind))] == []


def state(client, address):
    answer = client.read_holding_registers(address, 1, slave=1)
    return None if answer.isError() else answer.registers[0]


def set_input(device, key, value):
    path = device.root / "board/inputs.ini"
    others = [line for line in path.read_text().splitlines() if not line.startswith(key)]
    draft = path.with_suffix(".new")
    draft.write_text("\n".join(others + [f"{key} = {value}", ""]))
    draft.replace(path)


def clock(client):
    answer = client.read_holding_registers(CLOCK, 2, slave=1)
    return 0 if answer.isError() else answer.registers[0] << 16 | answer.registers[1]


def replay_day(device):
    """Runs the contract day at full speed, and plants a wellhead pressure beyond the shutdown's limit in its last
    hours: how long the pressure stands depends on how soon this test sees the trip."""
    stop_after = 120 + 24 * 3600 + 10
    device.start("--start-at", START, "--stop-after", stop_after, speed=100000)
    client, admin = modbus(device), log_in(device)
    wait_for(lambda: clock(client) >= DAY_START + PLANTED_AFTER, "the hour of the planted pressure", 300)
    assert state(client, SHUTDOWN_STATE) == RUNNING
    set_input(device, "analog_input_4", 950)
    wait_for(lambda: state(client, SHUTDOWN_STATE) == TRIPPED, "the trip", 30)
    set_input(device, "analog_input_4", 480)
    wait_for(lambda: admin.write(f"{SHUTDOWN}.3.1=1") == "true" and state(client, SHUTDOWN_STATE) != TRIPPED, "a reset")
    wait_for(lambda: state(client, SHUTDOWN_STATE) == RUNNING, "the restart", 30)
    client.close()
    process, device.process = device.process, None
    assert process.wait(300) == 0, device.console()


@pytest.fixture(scope="module")
def replayed(tmp_path_factory):
    """The day, replayed once for every test of it; then the device started again at speed 1, after that day."""
    from conftest import Device

    device = Device(tmp_path_factory.mktemp("every-app"))
    try:
        done = commission(device, SITE)
        assert done.returncode == 0, done.stderr
        replay_day(device)
        device.start("--start-at", "01/17/24 00:00:30", speed=1)
        yield device, log_in(device)
    finally:
        if device.process:
            device.stop()
        device.release_ports()


def test_every_run_closed_the_hours_and_the_day(replayed):
    _, admin = replayed
    for slot in RUNS:
        hours = [r[0] for r in records_of(admin.page("CollectLogTubeData", slot=slot, n=3)) if r[0].startswith(DAY)]
        assert hours == [f"{DAY} {hour:02}:00:00" for hour in range(24)], (PLACED[slot], hours)
        days = [r[0] for r in records_of(admin.page("CollectDailyTubeData", slot=slot, n=9))]
        assert [day for day in days if day.startswith(DAY)] == [f"{DAY} 00:00:00"], (PLACED[slot], days)


def test_the_wells_and_loops_did_their_work(replayed):
    _, admin = replayed

    def read(*addresses):
        return [float(value) for value in admin.read("~".join(addresses)).split("~")]

    # Half an hour closed and an hour of flow, with the minute of the fall and the rise: 13 cycles of 5464 s begin in
    # the 20 hours before the planted pressure. Entry 2 of the cycle log is the last cycle that ended.
    last, = read(f"{PLUNGER}.2.99")
    opened = read(*(f"{PLUNGER}.20.{entry}" for entry in range(2, int(last) + 1)))
    assert len([time for time in opened if DAY_START <= time < DAY_START + PLANTED_AFTER]) == 13, opened
    texts = admin.read("~".join(f"{SHUTDOWN}.8.{n}" for n in range(10))).split("~")
    assert any("SHUT/HI AI" in text for text in texts), texts
    assert any(text.startswith("START/REM") for text in texts), texts
    # The PID holds the flow through the control valve at 3000 MCF a day, with the valve near the opening at which
    # the turbine run's rate gives it: 40 % x 3000 / 3092. The opening is the one that the holding register kept.
    process_value, opening = read(f"{PID}.252.19", "7.1.0")
    assert process_value == pytest.approx(3000, rel=0.01)
    assert opening == pytest.approx(38.8, abs=1)


def test_the_enron_view_serves_the_archives_of_the_gas_runs(replayed):
    device, _ = replayed
    client = modbus(device, ENRON_PORT)
    for run in ENRON_GAS_RUNS:
        for register, index in ((702 + 2 * run, 24), (701 + 2 * run, 2)):
            answer = client.read_holding_registers(register, index, slave=1)
            assert not answer.isError(), (run, register, answer)
            assert any(answer.registers), (run, register)
    client.close()


@pytest.mark.xfail(strict=True, reason="no simulated tank gauge yet, so the tank gives no level to load out from")
def test_the_oil_transfer_ticketed_a_load_out(replayed):
    _, admin = replayed
    assert float(admin.read(f"{OIL_TRANSFER}.254.7")) >= 1  # tickets counted
