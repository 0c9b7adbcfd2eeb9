"""The site of every app: commissioned, started, and replayed for a day from a fixed clock."""

import contextlib
import re
import struct
import xml.etree.ElementTree as ElementTree

import pytest
from pymodbus.client import ModbusTcpClient
from selenium.webdriver.common.by import By

from conftest import PROJECT, Device, is_listening, wait_for
from modbus_site import NullModem, playing
from sample_site import commission, set_input
from test_modbus_host import meter
from test_pump import drives
from test_web_alarms import records_of
from test_web_pages import browser  # noqa: F401, the fixture
from web import LOGGED_IN, Curl, CONTENT

SITE = (PROJECT / "site/every-app.site").read_text()
KINDS = re.findall(r'\{AppType::\w+, "([a-z0-9-]+)"\}', (PROJECT / "tools/AppKeywords.h").read_text())
PLACED = {int(slot): kind for slot, kind in re.findall(r"^\[slot (\d+) ([a-z0-9-]+)\]", SITE, re.M)}
MADE = {**PLACED, 2: "communications", 3: "communications"}  # slots 1 to 3 always hold one
RUNS = [*range(10, 19), 41]
ENRON_GAS_RUNS = [0, 1, 2, 3, 4, 6, 7]  # devices of the Enron view; device 5 is the NGL run, whose records it has not
CONE, NOZZLE, PID, PLUNGER, GAS_LIFT, SHUTDOWN, OIL_TRANSFER, TANK = 12, 14, 23, 24, 25, 27, 29, 30  # slots
CORIOLIS_RUN, CORIOLIS, TRANSMITTERS, CHROMATOGRAPH, ENRON, PUMPS, FACILITY = 18, 32, 34, 35, 38, 39, 40
CHROMATOGRAPH_SLAVE = 37
WELL_APPS = [PLUNGER, GAS_LIFT, SHUTDOWN, OIL_TRANSFER, TANK, PUMPS]
SHUTDOWN_STATE, CLOCK = 2000, 2002  # wire addresses of the station's map
RUNNING, TRIPPED = 2, 4  # states of the shutdown
ENRON_PORT = 2502  # under the device's offset
SPARE = 255
START = "01/15/24 23:58:00"  # two minutes before the contract day that the replay runs through
DAY = "01/16/2024"
DAY_START = 1705363200  # its first second, as the device counts them
PLANTED_AFTER = 20 * 3600  # seconds into the day
US_TON = 907.18474  # kg
# What the device interface apps say of their devices: the transmitter's last poll (0 good) and its host's failed polls;
# the drive's link (1 communicating) and the newest of its events (13 the link lost); the Coriolis meter's last request
# (0 good) and its forward flow; the tank gauge's last poll (0 good); the chromatograph's good and failed polls, the
# analyses of its stream 1 that it took, and when the cone run last took one of them.
TRANSMITTER_POLL, TRANSMITTER_FAILURES = f"{TRANSMITTERS}.206.0", f"{TRANSMITTERS}.2.5"
DRIVE_LINK, DRIVE_EVENTS = f"{PUMPS}.100.109", [f"{PUMPS}.111.{n}" for n in range(5)]
CORIOLIS_REQUEST, CORIOLIS_FLOW, TANK_POLL = f"{CORIOLIS}.112.0", f"{CORIOLIS}.110.1", f"{TANK}.105.1"
CHROMATOGRAPH_POLLS, CHROMATOGRAPH_FAILURES, ANALYSES = (f"{CHROMATOGRAPH}.{r}" for r in ("124.2", "124.3", "117.0"))
CONE_ANALYSIS = f"{CONE}.2.1"
POLLS = [TRANSMITTER_POLL, TRANSMITTER_FAILURES, DRIVE_LINK, *DRIVE_EVENTS, CORIOLIS_REQUEST, CORIOLIS_FLOW, TANK_POLL,
         CHROMATOGRAPH_POLLS, CHROMATOGRAPH_FAILURES, ANALYSES, CONE_ANALYSIS]


def type_code(kind):
    """As the page of the kind in docs/registers gives it."""
    page = (PROJECT / f"docs/registers/{kind}.md").read_text()
    return int(re.search(r"^App type (\d+)\.", page, re.M).group(1))


def card_definitions():
    """The values that the operator page shows on each app's card, by type code."""
    definitions = ElementTree.parse(CONTENT / "appDefs/OperatorLayoutAppDefs.xml").getroot()
    return {int(app.get("type")): list(app.iter("Value")) for app in definitions}


def card_values():
    """The registers that the operator page shows on each app's card, by type code."""
    return {code: [value.get("reg") for value in values] for code, values in card_definitions().items()}


def shown_now(admin, slot, values):
    """The registers of the card of the app in the slot that the page shows now: those of the first of a list only
    while the list holds any."""
    counts = sorted({value.get("while") for value in values if value.get("while")})
    held = dict(zip(counts, admin.read("~".join(f"{slot}.{count}" for count in counts)).split("~"))) if counts else {}
    holds_any = {count for count, answer in held.items() if answer.strip() not in ("0", "", "???")}
    return [value.get("reg") for value in values if not value.get("while") or value.get("while") in holds_any]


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
    unreadable = {}
    for slot, kind in MADE.items():
        assert admin.read(f"0.3.{slot + 1}") == str(type_code(kind)), kind  # as the system app lists it
        shown = shown_now(admin, slot, card_definitions().get(type_code(kind), []))
        if shown:
            values = dict(zip(shown, admin.read("~".join(f"{slot}.{reg}" for reg in shown)).split("~")))
            if "???" in values.values():
                unreadable[slot] = (kind, values)
    assert unreadable == {}

    # The facility model holds the meter runs, the wells and the devices that the site placed in it.
    count = int(admin.read(f"{FACILITY}.105.3"))
    placed = {int(slot) for slot in admin.read("~".join(f"{FACILITY}.124.{n}" for n in range(count))).split("~")}
    assert {*RUNS, *WELL_APPS, CORIOLIS, TRANSMITTERS, CHROMATOGRAPH, ENRON} <= placed, placed

    client = modbus(site)
    rates = client.read_holding_registers(0, 20, slave=1)
    assert not rates.isError()
    floats = struct.unpack(">10f", struct.pack(">20H", *rates.registers))
    assert floats[3] > 0 and floats[7] > 0, floats  # the orifice and turbine runs' rates
    assert not client.read_holding_registers(1000, 100, slave=1).isError()
    assert client.read_holding_registers(SHUTDOWN_STATE, 1, slave=1).registers == [RUNNING]
    client.close()


def turner(pressure, fahrenheit, z, diameter, liquid, gravity, k1, k2, k3):
    """Gas density (lbm/ft3) and critical rate (MMSCF/d) of Turner, Hubbard and Dukler, in double precision, with the
    tubing's area as the gas lift app takes it."""
    zt = z * (fahrenheit + 459.67)
    density = pressure / zt * k1 * gravity
    velocity = (liquid - density) ** 0.25 * k2 / density**0.5
    return density, velocity * pressure * diameter**2 * 0.0054715276 * k3 / zt


def test_the_gas_lift_well_works_out_its_critical_rate_from_the_tubing_pressure(site):
    site.start(speed=20)
    admin = log_in(site)
    gas_lift = [f"{GAS_LIFT}.3.{n}" for n in (13, 2, 30, 15, 26, 27, 31, 32, 33, 25, 16)] + [f"{GAS_LIFT}.1.13"]

    def inputs_in():
        answers = admin.read("~".join(gas_lift)).split("~")
        return answers if float(answers[0]) != 0 else None

    *inputs, density, rate, units = wait_for(inputs_in, "the tubing pressure in the gas lift")
    assert float(inputs[0]) == 480  # the wellhead pressure, through the plunger lift beside it
    expected_density, expected_rate = turner(*map(float, inputs))
    assert float(density) == pytest.approx(expected_density, rel=2e-6)
    scf_per_hour = 41666.668
    assert units == "0"
    assert float(rate) == pytest.approx(expected_rate * scf_per_hour, rel=2e-6)


def test_the_operator_page_shows_a_card_of_every_app_that_has_values_and_reads_them_all(site, browser):
    site.start(speed=20)
    admin = log_in(site)
    browser.log_in(admin.base)
    browser.driver.get(admin.base + "/pages/operator.html")
    cards = card_values()
    wanted = sorted(slot for slot, kind in MADE.items() if cards.get(type_code(kind)))

    def shown():
        tiles = browser.driver.find_elements(By.CSS_SELECTOR, "#app-tiles .card")
        return sorted(int(tile.get_attribute("data-slot")) for tile in tiles)

    try:
        wait_for(lambda: shown() == wanted, "a card for each app with values")
    except AssertionError:
        assert shown() == wanted  # which are missing
        raise
    # The apps that measure, control and poll come first, and the device's own after them, each in slot order.
    types = ElementTree.parse(CONTENT / "appDefs/OperatorLayoutAppDefs.xml").getroot()
    serving = {int(app.get("type")) for app in types if app.get("kind") == "device"}
    tiles = browser.driver.find_elements(By.CSS_SELECTOR, "#app-tiles .card")
    order = [int(tile.get_attribute("data-slot")) for tile in tiles]
    assert order == sorted(wanted, key=lambda slot: (type_code(MADE[slot]) in serving, slot))
    empty = "//*[@id='app-tiles']//td[2][not(normalize-space())]"
    wait_for(lambda: not browser.driver.find_elements(By.XPATH, empty), "the values")
    assert not browser.driver.find_elements(By.CSS_SELECTOR, "#app-tiles tr.unreadable")
    assert "???" not in browser.driver.execute_script("return document.body.innerText")
    # A state (a whole number of a value that has states) reads as one of their words, and a unit that a code selects
    # is shown.
    rows = browser.driver.execute_script(
        "return [...document.querySelectorAll('#app-tiles tr[data-reg]')].map(row => [row.dataset.reg,"
        " row.cells[1].dataset.raw, row.cells[1].textContent, row.cells[2].textContent])"
    )
    definitions = {slot: card_definitions()[type_code(kind)] for slot, kind in MADE.items()}
    for address, raw, reading, unit in rows:
        slot, reg = address.split(".", 1)
        value = next(value for value in definitions[int(slot)] if value.get("reg") == reg)
        numbered = [state for state in value.iter("State") if re.fullmatch(r"-?\d+", state.get("value"))]
        if (states := [state.get("text") for state in numbered]) and re.fullmatch(r"-?\d+", raw):
            assert reading in states, (PLACED[int(slot)], value.get("name"), reading)
        if value.get("unitBy"):
            assert unit, (PLACED[int(slot)], value.get("name"))
    # As a user reads them: a load to a tenth of a percent, a chromatograph that has answered no poll (none is on its
    # line here) as one that gives no good answer, and the port that the slave was not given as none.
    readings = {address: reading for address, _, reading, _ in rows}
    assert re.fullmatch(r"\d+(\.\d)?", readings["0.10.0"]), readings["0.10.0"]
    assert readings[f"{CHROMATOGRAPH}.100.12"] in ("No reply", "Cannot be sent"), readings[f"{CHROMATOGRAPH}.100.12"]
    assert readings[f"{CHROMATOGRAPH_SLAVE}.3.3"] == "None"
    browser.check_layout("every-app")


def test_the_operator_page_has_a_card_for_every_app():
    cards = card_values()
    assert [kind for kind in MADE.values() if not cards.get(type_code(kind))] == []


def state(client, address):
    answer = client.read_holding_registers(address, 1, slave=1)
    return None if answer.isError() else answer.registers[0]


def clock(client):
    answer = client.read_holding_registers(CLOCK, 2, slave=1)
    return 0 if answer.isError() else answer.registers[0] << 16 | answer.registers[1]


def replay_day(device, *options):
    """Runs the contract day at full speed, and plants a wellhead pressure beyond the shutdown's limit in its last
    hours: how long the pressure stands depends on how soon this test sees the trip. Returns what the pollers said
    in the last minutes of the day."""
    stop_after = 120 + 24 * 3600 + 10
    device.start("--start-at", START, "--stop-after", stop_after, *options, speed=100000)
    client, admin = modbus(device), log_in(device)
    wait_for(lambda: clock(client) >= DAY_START + PLANTED_AFTER, "the hour of the planted pressure", 300)
    assert state(client, SHUTDOWN_STATE) == RUNNING
    set_input(device, "analog_input_4", 950)
    wait_for(lambda: state(client, SHUTDOWN_STATE) == TRIPPED, "the trip", 30)
    set_input(device, "analog_input_4", 480)
    wait_for(lambda: admin.write(f"{SHUTDOWN}.3.1=1") == "true" and state(client, SHUTDOWN_STATE) != TRIPPED, "a reset")
    wait_for(lambda: state(client, SHUTDOWN_STATE) == RUNNING, "the restart", 30)
    wait_for(lambda: clock(client) >= DAY_START + 86400 - 300, "the end of the day", 300)
    polls = dict(zip(POLLS, admin.read("~".join(POLLS)).split("~")))
    client.close()
    process, device.process = device.process, None
    assert process.wait(300) == 0, device.console()
    return polls


@contextlib.contextmanager
def peers(folder, device=None):
    """The field devices of the site as scripts/peers plays them, each on a line of its own and listening there: the
    transmitter, the Coriolis meter, the tank gauge, the chromatograph and the pump drive. The tank gauge keeps the
    device's clock, when it is given, and the host's otherwise. Gives the device's options for them."""
    lines = {}
    try:
        for name in ("COM1", "COM2", "COM3", "COM4", "COM5"):
            (folder / name).mkdir()
            lines[name] = NullModem(folder / name)
        line = {name: modem.peer_end for name, modem in lines.items()}
        clock = ["--clock", device.port(502)] if device else []
        with (meter("rtu", line["COM1"]), playing("coriolis_meter.py", "rtu", line["COM2"], line=line["COM2"]),
              playing("tank_gauge.py", line["COM3"], *clock, line=line["COM3"]),
              playing("chromatograph.py", "ascii", line["COM4"], line=line["COM4"]),
              drives("rtu", line["COM5"], folder)):
            yield [word for name, modem in lines.items() for word in ("--serial", f"{name}={modem.device_end}")]
    finally:
        for modem in lines.values():
            modem.unplug()


@pytest.fixture(scope="module")
def replayed(tmp_path_factory):
    """The day, replayed once for every test of it with the site's field devices; then the device started again at
    speed 1, after that day, without them."""
    folder = tmp_path_factory.mktemp("every-app")
    device = Device(folder)
    try:
        done = commission(device, SITE)
        assert done.returncode == 0, done.stderr
        with peers(folder, device) as serial:
            polls = replay_day(device, *serial)
        device.start("--start-at", "01/17/24 00:00:30", speed=1)
        yield device, log_in(device), polls
    finally:
        if device.process:
            device.stop()
        device.release_ports()


def test_every_run_closed_the_hours_and_the_day(replayed):
    _, admin, _ = replayed
    for slot in RUNS:
        hours = [r[0] for r in records_of(admin.page("CollectLogTubeData", slot=slot, n=3)) if r[0].startswith(DAY)]
        assert hours == [f"{DAY} {hour:02}:00:00" for hour in range(24)], (PLACED[slot], hours)
        days = [r[0] for r in records_of(admin.page("CollectDailyTubeData", slot=slot, n=9))]
        assert [day for day in days if day.startswith(DAY)] == [f"{DAY} 00:00:00"], (PLACED[slot], days)


def test_the_wells_and_loops_did_their_work(replayed):
    _, admin, _ = replayed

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
    # the turbine run's rate gives it: 40 % x 3000 / 3092. The opening is the one that the holding register kept, and
    # the flow is read again once the loop has taken a pass since the start.
    process_value, opening = wait_for(lambda: (values := read(f"{PID}.252.19", "7.1.0"))[0] and values, "a pass")
    assert process_value == pytest.approx(3000, rel=0.01)
    assert opening == pytest.approx(38.8, abs=1)


def test_the_enron_view_serves_the_archives_of_the_gas_runs(replayed):
    device, _, _ = replayed
    client = modbus(device, ENRON_PORT)
    for run in ENRON_GAS_RUNS:
        for register, index in ((702 + 2 * run, 24), (701 + 2 * run, 2)):
            answer = client.read_holding_registers(register, index, slave=1)
            assert not answer.isError(), (run, register, answer)
            assert any(answer.registers), (run, register)
    client.close()


def test_the_oil_transfer_ticketed_a_load_out(replayed):
    _, admin, _ = replayed
    # The gauge's tank stood at 150 inches and lost 36 from 10:00 on, half an inch a minute: 180 barrels by the
    # tank's strapping of 1.25 barrels a quarter inch, 5 an inch. The well filled it again from 16:00 on, which is no
    # transfer. The tank app asks the gauge every 20 s, but each exchange on the line takes its time in real time, and
    # the replay's clock runs on meanwhile: the faster the program, the more replayed seconds between two levels. A
    # minute without a new level ends the transfer, and if no further fall is seen within the settle time the ticket
    # closes and the rest of the load-out is a ticket of its own. However it was split, the day's tickets hold all of it,
    # and the last one, the tank's own as its file kept it, closed at 114 once the level had settled after the fall.
    count, opening, closing, gross, start, end = admin.read("~".join(
        f"{OIL_TRANSFER}.{register}" for register in ("3.9", "4.6", "4.7", "4.10", "3.7", "3.8"))).split("~")
    opening, closing, gross = float(opening), float(closing), float(gross)
    assert int(count) >= 1
    assert closing == pytest.approx(114, abs=0.01) and gross == pytest.approx((opening - closing) * 5, abs=0.01)
    start, end = int(start) - DAY_START, int(end) - DAY_START
    assert 10 * 3600 <= start < end and 11 * 3600 + 720 <= end < 11 * 3600 + 1800, (start, end)
    if int(count) == 1:  # it began as the level fell
        assert opening == pytest.approx(150, abs=0.01) and start < 10 * 3600 + 600, (opening, start)
    # The day's production: what went out, and the tank as full at the day's end as at its start. A ticket opens at the
    # tank's reference level, which a first small fall, seen while the tank still looked idle, may have taken a few
    # thousandths of an inch below where the level stood: before the first ticket, and between two.
    transferred, produced = admin.read(f"{OIL_TRANSFER}.1.46~{OIL_TRANSFER}.1.54").split("~")
    assert [float(transferred), float(produced)] == pytest.approx([180, 180], abs=0.05)


def test_the_transmitter_and_the_pump_drive_answered_all_day_and_none_was_lost(replayed):
    _, admin, polls = replayed
    # The transmitter is to answer within 300 ms of real time: on a loaded machine a few polls may fail, and no device
    # is lost.
    assert (polls[TRANSMITTER_POLL], polls[DRIVE_LINK]) == ("0", "1") and int(polls[TRANSMITTER_FAILURES]) <= 3, polls
    assert "13" not in [polls[event] for event in DRIVE_EVENTS], polls
    # The nozzle run measured from the transmitter, at 250 mbar, 10 bar and 20 deg C, in every hour of the day.
    hours = [r for r in records_of(admin.page("CollectLogTubeData", slot=NOZZLE, n=3)) if r[0].startswith(DAY)]
    assert [[float(value) for value in r[1:4]] for r in hours] == [pytest.approx([100.466, 145.038, 68], abs=0.01)] * 24


def test_the_coriolis_meter_the_tank_gauge_and_the_chromatograph_answered(replayed):
    _, admin, polls = replayed
    assert (polls[CORIOLIS_REQUEST], polls[TANK_POLL], polls[CHROMATOGRAPH_FAILURES]) == ("0", "0", "0"), polls
    # The meter flows 1.25 kg/s, and the Coriolis run measured it in every second of the day after its first answer.
    # The meter's player answers in tens of milliseconds of real time, which are minutes of the replay: on a loaded
    # machine the first rate can come after the day has begun, so the first hour may be short by those minutes.
    assert float(polls[CORIOLIS_FLOW]) == pytest.approx(1.25, rel=1e-6)
    hours = [r for r in records_of(admin.page("CollectLogTubeData", slot=CORIOLIS_RUN, n=3)) if r[0].startswith(DAY)]
    tons = [float(r[4]) for r in hours]  # the mass of each hour
    hour = 1.25 * 3600 / US_TON
    assert len(tons) == 24 and hour * 50 / 60 < tons[0] <= hour + 0.001, tons
    assert tons[1:] == [pytest.approx(hour, abs=0.001)] * 23
    # The chromatograph announces an analysis at every 30th status read, and the cone run took them as they came,
    # into the day's last hours.
    assert int(polls[ANALYSES]) > 1 and int(polls[CHROMATOGRAPH_POLLS]) > 30 * int(polls[ANALYSES]), polls
    assert DAY_START + 18 * 3600 < int(polls[CONE_ANALYSIS]) <= DAY_START + 86400, polls
