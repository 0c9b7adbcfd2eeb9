"""Trends of the sample site, defined and drawn through the web."""

import hashlib
import re

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from conftest import wait_for
from sample_site import SampleSite
from test_web_pages import Browser, browser  # noqa: F401 (a fixture)

TREND_APP = 8
NAME = "Web"
HEAD = "Web trend^1^1^0^^^^0^60^60^3^100^0"  # sampled and recorded every minute, a hundred kept
ITEMS = [
    "Static^psia^0^10^3^0^0^0^0.000000^0.000000^0^0^0^0^0",  # the orifice run's static pressure, as sampled
    "Flow rate^MCF/dy^0^10^7^19^0^0^0.000000^0.000000^0^0^0^0^0",
    "Counter^^0^7^0^5^0^4^0.000000^0.000000^0^0^0^0^0",  # a 16-bit holding register, unsigned
]
VARIABLE_NAMES = (
    '<tf name="Web" desp="Web trend" maxrecs="100">'
    '<tv dtype="6" id="0" unit="psia">Static</tv>'
    '<tv dtype="6" id="1" unit="MCF/dy">Flow rate</tv>'
    '<tv dtype="3" id="2" unit="">Counter</tv>'
)


def set_up(client, items=ITEMS, name=NAME, kind=0):
    return client.page("SetupTrendFile", Kind=kind, FileName=name, HeadText=HEAD, ItemList="~".join(items))


def trend_registers(client, columns, ages):
    """Column c of the second trend, n records back, for each n of `ages`: {time: [values]}."""
    addresses = [f"{TREND_APP}.{16 + column}.{age}" for age in ages for column in range(columns)]
    values = client.read("~".join(addresses)).split("~")
    rows = [values[i : i + columns] for i in range(0, len(values), columns)]
    return {int(row[0]): row[1:] for row in rows if row[0] != "0"}


def columns_of(xml):
    return [(name, unit, [v for v in values.split(",") if v]) for name, unit, values in re.findall(r'<tv name="([^"]*)" unit="([^"]*)">([^<]*)</tv>', xml)]


def test_a_trend_set_up_from_the_web_is_read_back_logged_and_drawn(device, browser):
    site = SampleSite(device).start(speed=500)
    client = site.log_in()
    assert set_up(client) == "0"
    written = "~".join([HEAD, *ITEMS])
    assert client.page("ReadTrendFile", Kind=0, FileName=NAME) == written
    definition = (device.fs / "qdData/Trend/Web").read_bytes()
    assert set_up(client, client.page("ReadTrendFile", Kind=0, FileName=NAME).split("~")[1:]) == "0"
    again = (device.fs / "qdData/Trend/Web").read_bytes()
    assert again[:40] + again[44:] == definition[:40] + definition[44:]  # all but the time of its creation
    assert client.page("GetTrendVariableNames", FileName=NAME) == VARIABLE_NAMES

    wait_for(lambda: client.read(f"{TREND_APP}.240.0~{TREND_APP}.241.1") == f"2~{NAME}", "the trend app to load it")
    counts = iter(range(1, 1_000_000))

    def six_records_of_a_changing_counter():
        assert client.write(f"7.0.5={next(counts)}") == "true"
        return client.read(f"{TREND_APP}.16.6") not in ("0", "???")

    wait_for(six_records_of_a_changing_counter, "six records")
    xml = client.page("GetTrendData", FileName=NAME, FirstVariable=1, NumVariables=3, NumRecords=5)
    records = trend_registers(client, 4, range(1, 41))
    assert xml.startswith('<?xml version="1.0" encoding="utf-8" ?><td numVariables="4"  nrecs="5" ><tv name="DateTime" unit="seconds">')
    assert xml.endswith("</tv></td>")
    columns = columns_of(xml)
    assert [(name, unit) for name, unit, _ in columns] == [
        ("DateTime", "seconds"), ("Static", "psia"), ("Flow rate", "MCF/dy"), ("Counter", "")]
    times = [int(time) for time in columns[0][2]]
    assert len(times) == 5 and times == sorted(times)
    for n, time in enumerate(times):
        assert time in records, (time, sorted(records))
        assert [columns[1][2][n], columns[2][2][n], columns[3][2][n]] == records[time]
    assert len(set(columns[3][2])) > 1  # the counter moved, so each value shows its own record

    browser.log_in(client.base)
    browser.sees("none recorded")
    browser.driver.get(f"{client.base}/pages/trends.html?trend={NAME}")
    browser.sees("records,")
    charts = browser.driver.find_elements(By.CSS_SELECTOR, "[data-variable]")
    assert [chart.get_attribute("data-variable") for chart in charts] == ["Static", "Flow rate", "Counter"]
    shown = int(re.match(r"(\d+) records", browser["trend-span"].text).group(1))
    for chart in charts:
        points = chart.find_element(By.TAG_NAME, "polyline").get_attribute("points").split()
        assert len(points) == shown
    browser.check_layout("trends")

    # The device lists its trend files: choosing one by keyboard draws it in place.
    links = browser.driver.find_elements(By.CSS_SELECTOR, "#trend-files a[data-trend]")
    assert [link.get_attribute("data-trend") for link in links] == ["Flow", NAME]
    assert [link.get_attribute("aria-current") for link in links] == [None, "true"]
    assert "Web trend" in links[1].text
    flow_names = re.findall(r"<tv [^>]*>([^<]*)</tv>", client.page("GetTrendVariableNames", FileName="Flow"))
    assert flow_names
    links[0].send_keys(Keys.ENTER)
    wait_for(lambda: browser["trend-title"].text.startswith("Flow"), "the Flow trend")
    wait_for(lambda: [chart.get_attribute("data-variable") for chart in browser.driver.find_elements(By.CSS_SELECTOR, "[data-variable]")] == flow_names, "its charts")
    assert browser["trend-name"].get_attribute("value") == "Flow"
    # The site file names its variable by address; the page names it as the operator page does, with its unit.
    assert flow_names == ["10.7.19"]
    unit = client.read("10.11.20")  # the label that the operator page shows beside the flow rate
    assert unit and unit != "???"

    def caption(part):
        return browser.driver.find_element(By.CSS_SELECTOR, f'[data-variable="10.7.19"] figcaption .{part}')

    assert caption("variable").text == "Orifice run: Flow rate"
    assert caption("range").text.endswith(f" {unit}")
    assert browser.driver.execute_script("return location.search") == "?trend=Flow"
    assert links[0].get_attribute("aria-current") == "true" and links[1].get_attribute("aria-current") is None

    browser.type("trend-name", "..\\..\\appTable.cfg")
    browser["trend-form"].submit()
    browser.sees("A trend is named by its file name alone")
    browser.type("trend-name", "Nowhere")
    browser["trend-form"].submit()
    browser.sees("The device has no trend file named “Nowhere”")


def test_names_outside_the_trend_folder_and_a_short_item_change_nothing(device):
    site = SampleSite(device).start(speed=500)
    client = site.log_in()
    assert set_up(client) == "0"
    wait_for(lambda: client.read(f"{TREND_APP}.240.0") == "2", "the trend app to load it")
    app_table = device.fs / "qdData/appTable.cfg"
    before = hashlib.sha256(app_table.read_bytes()).hexdigest()
    definition = (device.fs / "qdData/Trend/Web").read_bytes()

    outside = "..\\..\\appTable.cfg"
    assert set_up(client, name=outside) == "1"
    assert set_up(client, name=outside, kind=2) == f"1~{outside}"
    assert set_up(client, name="..\\appTable.cfg", kind=4) == "1~..\\appTable.cfg"
    assert client.page("ReadTrendFile", Kind=0, FileName=outside) == "2"
    assert client.page("ReadTrendFile", Kind=2, FileName=outside) == "2"
    assert client.page("DeleteTrendAnalysisFile", Kind=0, FileName=outside) == "1"
    assert client.page("DeleteTrendAnalysisFile", Kind=0, FileName="..\\appTable.cfg") == "1"
    assert client.page("GetTrendVariableNames", FileName=outside) == ""
    assert client.page("GetTrendData", FileName=outside, FirstVariable=1, NumVariables=3, NumRecords=5) == ""
    fourteen = ITEMS[0].rsplit("^", 1)[0]
    assert set_up(client, [fourteen, *ITEMS[1:]]) == "1"

    assert hashlib.sha256(app_table.read_bytes()).hexdigest() == before
    assert not (device.fs / "appTable.cfg").exists() and not (device.fs / "Flash/appTable.cfg").exists()
    assert (device.fs / "qdData/Trend/Web").read_bytes() == definition
    assert client.read(f"{TREND_APP}.240.0~{TREND_APP}.243.1") == "2~3"
