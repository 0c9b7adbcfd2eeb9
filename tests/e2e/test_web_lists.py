"""The alarm and event page and the records page on the sample site, in a real browser."""

import csv

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import wait_for
from test_web_alarms import FACILITY, FACILITY_NODE, ORIFICE, PLUNGER, records_of, start_facility
from test_web_pages import browser  # noqa: F401, the fixture
from sample_site import SampleSite

TURBINE = 11


def table(browser, table_id):
    """The rows of a table as the page shows them, each a list of its cells' texts. Read in one step in the page, since
    a refresh may replace the rows between two steps of the driver."""
    script = "return [...document.querySelectorAll(arguments[0])].map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent))"
    return browser.driver.execute_script(script, f"#{table_id} tbody tr")


def columns(browser, table_id):
    script = "return [...document.querySelectorAll(arguments[0])].map((cell) => cell.textContent)"
    return browser.driver.execute_script(script, f"#{table_id} th")


def test_the_alarms_and_events_of_a_node_in_words_by_keyboard(device, browser):
    web = start_facility(device)
    assert web.write(f"{FACILITY}.105.2=1~{FACILITY}.115.0=Pad A") == "true"  # a station that holds no app
    sequence = int(web.read("9.120.0"))
    assert web.write("10.3.19=1045.5") == "true"
    assert web.write(f"{PLUNGER}.1.0=1") == "true"  # from disabled to manual

    browser.log_in(web.base)
    browser.sees("Apps")
    browser["logout"].find_element(By.XPATH, "..").find_element(By.LINK_TEXT, "Alarms").click()
    browser.sees("High heating value")
    assert columns(browser, "active") == ["App Name", "Date/Time", "Severity", "Description", "App:Alm Num", "Value"]
    (alarm,) = table(browser, "active")
    assert alarm[0] == "Orifice run" and alarm[2:] == ["Warning", "High heating value", "9:1", "1045.500000"]
    assert alarm in records_of(web.page("GetCurrentActiveAlarms", extraAddresses="", **FACILITY_NODE))
    assert browser["severity"].get_attribute("data-level") == "2"
    assert "Warning" in browser["severity"].text
    assert table(browser, "unacknowledged")[0][2:] == alarm[2:]
    wait_for(lambda: [row for row in table(browser, "events") if row[2] == f"Plunger Option  ({PLUNGER}.1.0)"], "the event")
    (changed,) = [row for row in table(browser, "events") if row[2] == f"Plunger Option  ({PLUNGER}.1.0)"]
    assert changed[0] == "Well 7" and changed[3:5] == ["Disabled", "Manual"]
    assert changed in records_of(web.page("GetEvents", **FACILITY_NODE))
    browser.check_layout("alarms")

    # The station, chosen by keyboard, holds nothing; the facility again once the alarm has ended.
    browser["node"].send_keys(Keys.DOWN)
    assert browser.driver.current_url.endswith("?scope=Station&node=Pad+A")
    browser.sees("No alarm is active in Pad A.")
    wait_for(lambda: table(browser, "events") == [["No event of this node is logged."]], "the station's empty lists")
    assert web.write("10.3.19=1036.05") == "true"
    browser["node"].send_keys(Keys.UP)
    browser.sees("No alarm is active in Facility.")
    wait_for(lambda: len(table(browser, "alarm-log")) == 2, "the end of the alarm in the log")
    log = sorted(table(browser, "alarm-log"), key=lambda row: int(row[7]))
    assert [(row[4], row[6], int(row[7])) for row in log] == [("9:1", "Active", sequence), ("9:1", "Inactive", sequence + 1)]
    assert table(browser, "active") == [["No alarm is active."]]


def test_a_runs_records_as_a_table_and_as_the_same_csv_file(device, browser, tmp_path):
    # In the morning, so that no contract day ends while the test looks for a run without daily records.
    site = SampleSite(device).start("--start-at", "01/15/24 08:00:00", speed=500)
    web = site.log_in()
    assert web.write(f"{ORIFICE}.0.8=2~{ORIFICE}.2.0=60") == "true"  # log periods of a minute
    assert web.write(f"{ORIFICE}.3.19=1045.5") == "true"
    wait_for(lambda: len(records_of(web.page("CollectLogTubeData", slot=ORIFICE, n=0))) >= 3, "three log periods")

    browser.log_in(web.base)
    browser.sees("Apps")
    browser.driver.get(web.base + "/pages/alarms.html")
    browser.sees("This device has no facility app, so the lists hold the alarms and events of all its apps.")
    browser.driver.get(web.base + "/pages/records.html")
    wait_for(browser["run"].is_enabled, "the meter runs")
    runs = [option.text for option in browser["run"].find_elements(By.TAG_NAME, "option")]
    assert runs == [f"Orifice run (slot {ORIFICE})", f"Turbine run (slot {TURBINE})"]

    # By keyboard: the orifice run's hourly records, all of them.
    browser["run"].send_keys(Keys.HOME)
    browser["days"].send_keys(Keys.ENTER)
    browser.sees("Orifice run: hourly records")
    unit = {row: web.read(f"{ORIFICE}.11.{row}").strip() for row in (2, 3, 5, 17, 27)}
    assert columns(browser, "records") == ["Date/Time", f"DP ({unit[3]})", f"SP ({unit[2]})", f"TF ({unit[5]})",
                                           "Integral", f"Volume ({unit[17]})", f"Energy ({unit[27]})", "Alarms",
                                           "Flow Time", "Period Time", "SN"]
    shown = table(browser, "records")
    exported = {row[-1]: row for row in records_of(web.page("CollectLogTubeData", slot=ORIFICE, n=0))}
    differing = [(row, exported.get(row[-1])) for row in shown if row != exported.get(row[-1])]
    assert len(shown) >= 3 and not differing, differing
    browser.check_layout("records")

    browser.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(tmp_path)})
    browser["download"].click()
    file = tmp_path / "Orifice run hourly.csv"
    wait_for(lambda: file.exists() and file.stat().st_size > 0, "the download")
    with file.open(newline="") as lines:
        assert list(csv.reader(lines)) == [columns(browser, "records"), *shown]

    # The events, which word the heating value's change; a run without daily records says so.
    browser["run"].find_element(By.XPATH, "ancestor::form").find_element(By.CSS_SELECTOR, "[value=hourly]").send_keys(Keys.RIGHT, Keys.RIGHT)
    browser["days"].send_keys(Keys.ENTER)
    browser.sees("Orifice run: events")
    changes = [row for row in table(browser, "records") if row[1] == "Heating value(Btu/SCF)"]
    assert [row[2:4] for row in changes] == [["1036.050049", "1045.500000"]]
    browser["run"].find_element(By.XPATH, "ancestor::form").find_element(By.CSS_SELECTOR, "[value=daily]").click()
    browser["run"].send_keys(Keys.END)
    browser["days"].send_keys(Keys.ENTER)
    browser.sees("Turbine run: daily records")
    assert table(browser, "records") == [["The run holds no daily records yet."]]
    # Each column in its unit, without the blanks that the export pads two of them with.
    unit = {row: web.read(f"{TURBINE}.11.{row}").strip() for row in (2, 5, 17, 23, 27)}
    pressure, temperature = [f"{name} ({unit[row]})" for name, row in (("SP", 2), ("TF", 5))]
    assert columns(browser, "records") == [
        "Date/Time", "Count", pressure, temperature, f"Volume ({unit[17]})", f"Avol ({unit[23]})",
        f"Energy ({unit[27]})", "Alarms",
        "Cnt Min", "Cnt Max", "Avol Percent Low (%)", "Avol Percent Hi (%)", f"SP Min ({unit[2]})",
        f"SP Max ({unit[2]})", "SP Percent Low (%)", "SP Percent Hi (%)", f"TF Min ({unit[5]})", f"TF Max ({unit[5]})",
        "TF Percent Low (%)", "TF Percent Hi (%)", "Contract Hr", "Period Time", "Flow Time", "SN"]
