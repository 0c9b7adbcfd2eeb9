"""The alarm and event views of a node, as a page asks for them."""

import time

from conftest import wait_for
from sample_site import SampleSite
from web import Curl, start_web_device

ALARM_LIST = "6,App Name,Date/Time,Severity,Description,App:Alm Num,Value"
ALARM_LOG = "8,App Name,Date/Time,Severity,Description,App:Alm Num,Value,State,Seq Num"
EVENT_LIST = "6,App Name,Date/Time,Description,Old Value,New Value,Seq Num"


def test_without_a_facility_model_the_device_is_the_one_node(device):
    admin = start_web_device(device)
    node = {"nodeName": "Pad A", "extraAddresses": "0.7.0,0.7.1"}
    for scope in ("SubFacility", "Station"):
        assert admin.page("GetCurrentActiveAlarms", **node, scopeName=scope) == ALARM_LIST
        assert admin.page("GetUnAcknowledgedAlarms", **node, scopeName=scope) == ALARM_LIST
        assert admin.page("GetCurrentAlarmLog", **node, scopeName=scope) == ALARM_LOG
        assert admin.page("GetEvents", nodeName="Pad A", scopeName=scope) == EVENT_LIST
        assert admin.page("GetCurrentHighestSeverity", **node, scopeName=scope) == "0"
    # The device has no alarm app; its system events are all the facility's.
    assert admin.page("GetCurrentActiveAlarms", **node, scopeName="Facility") == ALARM_LIST
    assert admin.page("GetCurrentHighestSeverity", **node, scopeName="Facility") == "0"
    assert admin.page("GetEvents", nodeName="this device", scopeName="Facility").startswith(EVENT_LIST)
    assert admin.page("GetCurrentActiveAlarms", **node, scopeName="station") == ""
    assert admin.page("GetEvents", scopeName="Station") == ""
    assert admin.page("GetCurrentHighestSeverity", **node, scopeName="Zone") == "0"
    assert admin.page("GetCurrentHighestSeverity", scopeName="Station") == "-1"


def test_tank_levels_come_one_for_each_pair_and_need_a_session(device):
    admin = start_web_device(device)
    assert admin.page("GetHighestSeverityTankAlarm", pairs="Tank 1=9~Tank 2=9") == "0~0"
    assert admin.page("GetHighestSeverityTankAlarm", pairs="Tank 1=9~Tank 2") == ""
    visitor = Curl(device, "visitor")
    assert visitor.page("GetHighestSeverityTankAlarm", pairs="Tank 1=9") == "errorCode=602"
    assert visitor.page("GetCurrentActiveAlarms", nodeName="F", scopeName="Facility") == "errorCode=602"


# The sample site with an alarm on the orifice run's heating value, a plunger and a third run. The facility app comes
# later, as a technician adds it through the app table.
ALARMED_SITE = """
[slot 9 alarms]
103.12 = 1          # log each change, the end of an alarm too
121.1 = High heating value
107.1 = 1           # above
110.1 = 10.3.19     # the orifice run's heating value
125.1 = 1           # a constant
126.1 = 1040        # Btu/SCF
123.1 = 150         # a warning
115.1 = 1           # re-armed when normal
109.1 = 3
[slot 12 plunger]
name = Well 7
[slot 20 orifice]
name = Third run
"""
ORIFICE, PLUNGER, FACILITY = 10, 12, 13
FACILITY_NODE = {"nodeName": "Facility", "scopeName": "Facility"}
TUBE_EVENTS = "5,Date/Time,Event,Old Value,New Value,SN"

def records_of(text):
    """The records of an export: its first field counts the columns, the names follow."""
    fields = text.split(",")
    columns = int(fields[0])
    body = fields[1 + columns :]
    assert len(body) % columns == 0, text
    return [body[i : i + columns] for i in range(0, len(body), columns)]


def shown(seconds):
    """A device time as the views write it: month first."""
    return time.strftime("%m/%d/%Y %H:%M:%S", time.gmtime(seconds))


def clock(web):
    return int(web.read("0.9.0"))


def start_facility(device):
    site = SampleSite(device, ALARMED_SITE).start(speed=500)
    web = site.log_in()
    assert web.write(f"0.3.{FACILITY + 1}=108") == "true"
    wait_for(lambda: web.read(f"0.3.{FACILITY + 1}") == "108", "the facility app")
    wait_for(lambda: web.page("SetApplications", Records=f"{ORIFICE}^Facility^TRUE~{PLUNGER}^Facility^TRUE") == "true",
             "the apps placed in the facility")
    return web


def alarm_log(web):
    return records_of(web.page("GetCurrentAlarmLog", extraAddresses="", **FACILITY_NODE))


def test_an_alarm_in_words_from_its_onset_to_its_end(device):
    web = start_facility(device)
    sequence = int(web.read("9.120.0"))
    before = clock(web)
    assert web.write("10.3.19=1045.5") == "true"
    active = wait_for(lambda: records_of(web.page("GetCurrentActiveAlarms", extraAddresses="", **FACILITY_NODE)),
                      "the alarm")
    after = clock(web)
    assert len(active) == 1, active
    name, when, *words = active[0]
    assert name == "Orifice run"
    assert words == ["Warning", "High heating value", "9:1", "1045.500000"]
    assert when in {shown(second) for second in range(before, after + 1)}
    assert web.page("GetCurrentHighestSeverity", extraAddresses="", **FACILITY_NODE) == "2"
    assert records_of(web.page("GetUnAcknowledgedAlarms", extraAddresses="", **FACILITY_NODE))[0][2:6] == words

    assert web.write("10.3.19=1036.05") == "true"
    wait_for(lambda: len(alarm_log(web)) == 2, "the end of the alarm in the log")
    assert web.page("GetCurrentActiveAlarms", extraAddresses="", **FACILITY_NODE) == ALARM_LIST
    assert web.page("GetCurrentHighestSeverity", extraAddresses="", **FACILITY_NODE) == "0"
    rows = sorted(alarm_log(web), key=lambda row: int(row[7]))
    assert [row[0] for row in rows] == ["Orifice run"] * 2
    assert [row[2:5] for row in rows] == [["Warning", "High heating value", "9:1"]] * 2
    assert [(row[6], int(row[7])) for row in rows] == [("Active", sequence), ("Inactive", sequence + 1)]
    assert rows[0][5] == "1045.500000"


def test_the_sample_sites_own_alarm_shows_without_a_facility_app(device):
    web = SampleSite(device, ALARMED_SITE).start(speed=500).log_in()
    device_node = {"nodeName": "this device", "scopeName": "Facility", "extraAddresses": ""}
    assert web.write("10.3.19=1045.5") == "true"
    active = wait_for(lambda: records_of(web.page("GetCurrentActiveAlarms", **device_node)), "the alarm")
    assert [row[0] for row in active] == ["Orifice run"]
    assert active[0][2:4] == ["Warning", "High heating value"]
    assert web.page("GetCurrentHighestSeverity", **device_node) == "2"


def test_a_plungers_settings_in_words_newest_first(device):
    web = start_facility(device)
    assert web.write(f"{PLUNGER}.1.0=1") == "true"  # from disabled to manual
    assert web.write(f"{PLUNGER}.1.4=1") == "true"  # from a plunger to an intermitter

    def options_changed():
        events = records_of(web.page("GetEvents", **FACILITY_NODE))
        mine = [row for row in events if row[2].endswith((f"({PLUNGER}.1.0)", f"({PLUNGER}.1.4)"))]
        return (events, mine) if len(mine) == 2 else None

    events, mine = wait_for(options_changed, "the plunger's events")
    assert [(row[0], *row[2:5]) for row in mine] == [
        ("Well 7", f"Plunger Option Detection Type ({PLUNGER}.1.4)", "Plunger", "Intermitter"),
        ("Well 7", f"Plunger Option  ({PLUNGER}.1.0)", "Disabled", "Manual"),
    ]
    assert int(mine[0][5]) > int(mine[1][5])
    assert all(row[0] in ("Orifice run", "Well 7") for row in events), "only the apps placed in the facility"


def test_a_meter_runs_change_in_words(device):
    web = SampleSite(device, ALARMED_SITE).start(speed=500).log_in()
    before = clock(web)
    assert web.write("10.3.19=1045.5") == "true"
    after = clock(web)
    text = web.page("CollectEventTubeData", slot=ORIFICE, n=0)
    assert text.startswith(TUBE_EVENTS + ",")
    changes = [row for row in records_of(text) if row[1] == "Heating value(Btu/SCF)"]
    assert len(changes) == 1, text
    assert changes[0][2:4] == ["1036.050049", "1045.500000"]
    assert changes[0][0] in {shown(second) for second in range(before, after + 1)}
