"""The facility model's pages, through the running program: placing apps, trend files and data points, naming nodes."""

import time
import xml.etree.ElementTree as ElementTree

from conftest import wait_for
from web import Curl, start_web_device

FACILITY, RUN, TRANSMITTERS = 9, 10, 11
APPS = {FACILITY: 108, RUN: 20, TRANSMITTERS: 12}
ODD_NAME = "Pad <&\"'>"
LIST_PAGES = {
    "SetApplications": f"{RUN}^Facility^TRUE",
    "SetTrendFiles": "day.trd^Facility^TRUE",
    "SetDataPoints": f"Flow^{RUN}.7.19^MCF^Facility^TRUE",
}


def facility_file(device, title):
    """Parsed strictly: a file that is not well-formed fails the test."""
    return ElementTree.parse(device.fs / "qdData/Facility-1" / f"{title}.xml").getroot()


def node_texts(device, title, element):
    return [node.find(element).text or "" for node in facility_file(device, title)]


def change_times(admin):
    times = admin.page("GetAllXmlChangeTime")
    assert times.endswith("~"), times
    numbers = [int(number) for number in times[:-1].split("~")]
    assert len(numbers) == 12, times
    return numbers


def test_the_facility_pages_need_a_session_and_the_devices_own_page(device):
    admin = start_web_device(device, apps=APPS)
    visitor = Curl(device, "visitor")
    for page, records in LIST_PAGES.items():
        assert visitor.page(page, Records=records) == "errorCode=602", page
        forged = ["-H", "Origin: null", "--data-urlencode", f"Records={records}"]
        assert admin.status(f"/lsp/{page}.lsp", *forged) == 403, page
    assert visitor.page("GetAllXmlChangeTime") == "errorCode=602"
    assert admin.read(f"{FACILITY}.105.3~{FACILITY}.105.4~{FACILITY}.105.5") == "0~0~0"


def test_pages_place_apps_name_nodes_and_the_files_follow(device):
    admin = start_web_device(device, apps=APPS)
    before = change_times(admin)
    time.sleep(0.5)  # some seconds of the device's clock

    def read(*addresses):
        return admin.read("~".join(f"{FACILITY}.{address}" for address in addresses)).split("~")

    # Apps are placed under a node and taken off again; a slot that is no app's is refused.
    assert admin.page("SetApplications", Records=f"{RUN}^Facility^TRUE~{TRANSMITTERS}^Facility^TRUE") == "true"
    assert read("105.3", "124.0", "124.1", "123.0") == ["2", str(RUN), str(TRANSMITTERS), "Facility"]
    assert admin.page("SetApplications", Records=f"{TRANSMITTERS}^Facility^FALSE") == "true"
    assert read("105.3") == ["1"]
    for bad in ("x10^Facility^TRUE", "0^Facility^TRUE", "255^Facility^TRUE", "200^Facility^TRUE", ""):
        assert admin.page("SetApplications", Records=bad) == "false", bad
    assert read("105.3") == ["1"]

    # A station made and named in one batch; the app moves under it.
    assert admin.write(f"{FACILITY}.105.2=2~{FACILITY}.115.0=Pad A~{FACILITY}.115.1=Pad B") == "true"
    assert admin.page("SetApplications", Records=f"{RUN}^Pad A^TRUE") == "true"
    assert read("105.3", "123.0") == ["1", "Pad A"]

    # Trend files: one node for each file and parent.
    assert admin.page("SetTrendFiles", Records="day.trd^Pad A^TRUE~day.trd^Pad A^TRUE~hour.trd^Pad B^true") == "true"
    assert read("105.4", "131.0", "130.0", "130.1") == ["2", "day.trd", "Pad A", "Pad B"]
    assert admin.page("SetTrendFiles", Records="hour.trd^Pad B^FALSE") == "true"
    assert read("105.4") == ["1"]

    # Data points: added, then replaced at a position, which keeps the units that the record leaves out.
    assert admin.page("SetDataPoints", Records=f"Flow^{RUN}.7.19^MCF^Pad A^TRUE") == "true"
    assert read("134.0", "138.0", "187.0") == ["Flow", f"{RUN}.7.19", "MCF"]
    assert admin.page("SetDataPoints", Records=f"Rate^{RUN}.7.20^^Pad A^TRUE^0") == "true"
    assert read("105.5", "134.0", "138.0", "187.0") == ["1", "Rate", f"{RUN}.7.20", "MCF"]
    assert admin.page("SetDataPoints", Records="Rate^10.7^^Pad A^TRUE") == "false"
    assert read("105.5", "134.0") == ["1", "Rate"]

    # Two stations exchange their names in one batch, and each child stays with its node.
    assert admin.write(f"{FACILITY}.115.0=Pad B~{FACILITY}.115.1=Pad A") == "true"
    assert read("115.0", "115.1", "123.0", "130.0", "137.0") == ["Pad B", "Pad A", "Pad B", "Pad B", "Pad B"]

    # Bad requests change nothing.
    for bad in ("115.0=Pad A", "123.0=Nowhere", "105.12=3", "105.12=0", "115.0=C~115.1=C"):
        pairs = "~".join(f"{FACILITY}.{pair}" for pair in bad.split("~"))
        assert admin.write(pairs) == "false", bad
        assert read("105.2", "115.0", "115.1", "123.0") == ["2", "Pad B", "Pad A", "Pad B"], bad
    # A text longer than a node holds is refused in a list.
    long_name = "n" * 100
    assert admin.page("SetApplications", Records=f"{RUN}^{long_name}^TRUE") == "false"
    assert admin.page("SetTrendFiles", Records=f"{long_name}^Pad B^TRUE") == "false"
    assert admin.page("SetDataPoints", Records=f"{long_name}^^^Pad B^TRUE") == "false"
    assert read("105.3", "123.0", "105.4", "105.5") == ["1", "Pad B", "1", "1"]

    # A name that XML must escape, in the registers and in the file.
    assert admin.write(f"{FACILITY}.115.1={ODD_NAME}") == "true"
    assert read("115.1") == [ODD_NAME]

    after = change_times(admin)
    assert all(now >= then for now, then in zip(after, before)), (before, after)
    # The lists that the pages changed: Application, UnAssociatedApp, TrendFile and DataPoint.
    assert all(after[list] > max(before) for list in (3, 4, 5, 6)), (before, after)

    wait_for(lambda: node_texts(device, "Station", "Name") == ["Pad B", ODD_NAME], "the stations' file")
    assert node_texts(device, "Application", "Parent") == ["Pad B"]
    assert str(TRANSMITTERS) in node_texts(device, "UnAssociatedApp", "AppSlot")
    point = facility_file(device, "DataPoint")[0]
    assert point.find("Register").text == f"{RUN}.7.20"
    assert point.find("Register").attrib == {"Type": "RegTypeREGISTER", "Register": "138.0", "Access": "RW"}

    # The orderly stop saves the model, which reads as before after the start.
    device.stop()
    device.start()
    wait_for(lambda: admin.log_in() == "Response=success,Error=-1", "the web server")
    assert read("105.2", "115.0", "115.1", "123.0", "130.0", "134.0") == ["2", "Pad B", ODD_NAME, "Pad B", "Pad B", "Rate"]
    for title in ("Facility", "SubFacility", "Station", "Application", "UnAssociatedApp", "TrendFile", "DataPoint",
                  "TankDevice", "JmtDevice", "Alarm", "Url", "XmlPage"):
        facility_file(device, title)
