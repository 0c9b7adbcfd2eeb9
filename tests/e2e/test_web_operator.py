"""The operator page on the sample site, in a real browser, and the layout file that the device writes for it."""

import time

import pytest
from selenium.webdriver.common.by import By

from conftest import wait_for
from sample_site import SampleSite
from test_web_alarms import ALARMED_SITE
from test_web_pages import browser  # noqa: F401, the fixture
from web import WEB_SLOT

ORIFICE, LINEAR, THIRD_RUN, PLUNGER, LIQUID, TRANSMITTERS, TANK = 10, 11, 12, 13, 14, 15, 16
ORIFICE_TYPE, PLUNGER_TYPE, LIQUID_TYPE, TRANSMITTERS_TYPE, TANK_TYPE = 20, 65, 107, 12, 15
SHOWN_RATES = {ORIFICE: "7.19", LINEAR: "7.6"}  # in the units of units row 20, which the label 11.20 names
RATE_UNIT = "MCF/dy"
PLUNGER_STATES = ("Failed", "Closing the valve", "Valve closed", "Plunger arriving", "Blow valve open",
                  "Plunger arrived", "After flow")


def shown(browser, slot, register):
    """The value and the unit of a register as the page shows them; None while it is not there."""
    # Read in one step in the page, since a refresh may replace the row between two steps of the driver.
    script = """const row = document.querySelector(arguments[0]);
        return row && [row.querySelector("td.value").innerText, row.querySelector("td.unit").innerText];"""
    found = browser.driver.execute_script(script, f'[data-slot="{slot}"] tr[data-reg="{slot}.{register}"]')
    if not found or found[0] in ("", "—"):
        return None
    return tuple(found)


def heading(browser, slot):
    found = browser.driver.find_elements(By.CSS_SELECTOR, f'[data-slot="{slot}"] h2')
    return found[0].text if found else ""


def test_the_layout_is_written_anew_when_asked_and_served_in_place_of_the_built_in_copy(device):
    site = SampleSite(device).start(speed=500)
    curl = site.log_in()
    layout = device.fs / "Flash/web/OperatorLayout.xml"
    wait_for(layout.exists, "the first layout")
    layout.unlink()

    asked = time.monotonic()
    assert curl.write("0.7.25=2") == "true"
    wait_for(layout.exists, "the layout", seconds=10)
    assert time.monotonic() - asked < 10
    served = curl.get("/OperatorLayout.xml")
    assert served == layout.read_text()
    assert f'reg="{WEB_SLOT}.101.1"' in served and "<Upgrade>" in served

    # A station that names slot 266 is refused and changes nothing: cut to a byte, 266 would be the orifice run's slot.
    stations = device.fs / "qdData/qddpxml.cfg"
    stored = stations.read_bytes() if stations.exists() else None
    before = curl.read(f"0.23.{ORIFICE + 1}")
    station = f'1^0^0^<Station name="Far"><Apps><App slot="{LINEAR}"/><App slot="266"/></Apps></Station>'
    assert curl.write(f"0.29.1={station}") == "false"
    assert (stations.read_bytes() if stations.exists() else None) == stored
    assert curl.read(f"0.23.{ORIFICE + 1}") == before
    assert curl.read(f"0.23.{LINEAR + 1}") != "Far"


def test_the_operator_page_shows_each_run_with_its_rate_and_unit_and_a_new_run_under_its_name(device, browser):
    site = SampleSite(device).start(speed=500)
    curl = site.log_in()
    browser.log_in(curl.base)
    browser.sees("Apps")
    browser.driver.get(curl.base + "/pages/operator.html")
    browser.sees("Orifice run")
    browser.sees("Turbine run")

    for slot, register in SHOWN_RATES.items():
        wait_for(lambda: shown(browser, slot, register), f"the rate of slot {slot}")
        value, unit = shown(browser, slot, register)
        expected = float(curl.read(f"{slot}.{register}"))
        assert expected > 0
        assert abs(float(value) - expected) <= 0.001 * expected, (slot, value, expected)
        assert unit == RATE_UNIT
    assert "Orifice run" in heading(browser, ORIFICE)

    assert curl.write(f"0.3.{THIRD_RUN + 1}={ORIFICE_TYPE}~0.3.{PLUNGER + 1}={PLUNGER_TYPE}") == "true"
    wait_for(lambda: curl.read(f"0.3.{THIRD_RUN + 1}") == str(ORIFICE_TYPE), "the third run")
    name = curl.read(f"0.4.{THIRD_RUN + 1}").strip()
    assert name
    wait_for(lambda: name in heading(browser, THIRD_RUN), "the third run on the page")
    wait_for(lambda: heading(browser, PLUNGER), "the plunger on the page")
    wait_for(lambda: shown(browser, THIRD_RUN, SHOWN_RATES[ORIFICE]), "the third run's rate")
    assert shown(browser, THIRD_RUN, SHOWN_RATES[ORIFICE])[1] == RATE_UNIT

    # A plunger lift's pressures are in the units of the meter run that it names.
    assert curl.write(f"{PLUNGER}.1.133={ORIFICE}") == "true"
    pressure_unit = curl.read(f"{ORIFICE}.11.2")
    assert pressure_unit
    wait_for(lambda: (shown(browser, PLUNGER, "5.5") or ("", ""))[1] == pressure_unit, "the casing pressure's unit")
    # Its state in words.
    wait_for(lambda: (shown(browser, PLUNGER, "1.18") or ("", ""))[0] in PLUNGER_STATES, "the plunger's state")

    # A liquid run labels units row 2 in its gauge form, so its card shows the pressure that it logs, gauge, and not
    # the static pressure, which is absolute unless the transmitter is gauge.
    assert curl.write(f"0.3.{LIQUID + 1}={LIQUID_TYPE}") == "true"
    wait_for(lambda: shown(browser, LIQUID, "36.78"), "the liquid run's pressure")
    value, unit = shown(browser, LIQUID, "36.78")
    assert unit == curl.read(f"{LIQUID}.11.2") == "psig"
    static, barometer = float(curl.read(f"{LIQUID}.3.0")), float(curl.read(f"{LIQUID}.3.16"))
    assert float(value) == pytest.approx(static - barometer, abs=0.01)
    assert not browser.driver.find_elements(By.CSS_SELECTOR, f'[data-slot="{LIQUID}"] tr[data-reg="{LIQUID}.3.0"]')

    # A transmitter marked gauge gives its static pressure in the gauge form of the unit that its code selects; a tank
    # that its gauge never read says so, and gives no time of 1970.
    assert curl.write(f"0.3.{TRANSMITTERS + 1}={TRANSMITTERS_TYPE}~0.3.{TANK + 1}={TANK_TYPE}") == "true"
    wait_for(lambda: curl.read(f"0.3.{TANK + 1}") == str(TANK_TYPE), "the transmitter and the tank")
    assert curl.write(f"{TRANSMITTERS}.255.0=1~{TRANSMITTERS}.252.1=4~{TANK}.107.0=1") == "true"
    wait_for(lambda: (shown(browser, TRANSMITTERS, "205.1") or ("", ""))[1] == "psia", "the absolute pressure's unit")
    assert curl.write(f"{TRANSMITTERS}.207.0=1") == "true"
    wait_for(lambda: (shown(browser, TRANSMITTERS, "205.1") or ("", ""))[1] == "psig", "the gauge pressure's unit")
    wait_for(lambda: shown(browser, TANK, "106.0") == ("Never", ""), "the time of a tank never read")
    browser.check_layout("operator")


def test_an_app_in_alarm_is_marked_without_a_facility_app(device, browser):
    site = SampleSite(device, ALARMED_SITE).start(speed=500)
    curl = site.log_in()
    browser.log_in(curl.base)
    browser.sees("Apps")
    browser.driver.get(curl.base + "/pages/operator.html")
    browser.sees("Orifice run")
    mark = f'[data-slot="{ORIFICE}"] .alarm-mark'
    assert not browser.driver.find_elements(By.CSS_SELECTOR, mark)
    assert curl.write(f"{ORIFICE}.3.19=1045.5") == "true"
    wait_for(lambda: [found.text for found in browser.driver.find_elements(By.CSS_SELECTOR, mark)]
             == ["In alarm: Warning. See the alarms"], "the orifice run's alarm")
    assert not browser.driver.find_elements(By.CSS_SELECTOR, f'[data-slot="{LINEAR}"] .alarm-mark')
