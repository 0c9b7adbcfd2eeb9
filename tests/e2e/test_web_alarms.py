"""The alarm and event views of a node, as a page asks for them."""

from web import Curl, start_web_device

ALARM_LIST = "6,App Name,Date/Time,Severity,Description,App:Alm Num,Value"
ALARM_LOG = "8,App Name,Date/Time,Severity,Description,App:Alm Num,Value,State,Seq Num"
EVENT_LIST = "6,App Name,Date/Time,Description,Old Value,New Value,Seq Num"


def test_views_of_a_device_without_a_facility_model_hold_their_headers_alone(device):
    admin = start_web_device(device)
    node = {"nodeName": "Pad A", "extraAddresses": "0.7.0,0.7.1"}
    for scope in ("Facility", "SubFacility", "Station"):
        assert admin.page("GetCurrentActiveAlarms", **node, scopeName=scope) == ALARM_LIST
        assert admin.page("GetUnAcknowledgedAlarms", **node, scopeName=scope) == ALARM_LIST
        assert admin.page("GetCurrentAlarmLog", **node, scopeName=scope) == ALARM_LOG
        assert admin.page("GetEvents", nodeName="Pad A", scopeName=scope) == EVENT_LIST
        assert admin.page("GetCurrentHighestSeverity", **node, scopeName=scope) == "0"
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
