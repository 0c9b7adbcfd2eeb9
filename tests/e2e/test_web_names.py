"""The server pages' request names: each page takes the names that its own pages send, with a small first letter, and
the same names with a capital, as older pages and scripts sent some of them."""

from conftest import wait_for
from web import LOGGED_IN, start_web_device

SPARE_TEXT = "0.0.8"
TREND_SLOT, FACILITY_SLOT = 8, 9
APPS = {TREND_SLOT: 7, FACILITY_SLOT: 108}
TREND = "Named"
HEAD = f"{TREND}^1^1^0^^^^0^60^60^1^100^0"  # one variable, sampled and recorded every minute
ITEM = "Timeout^^0^4^102^0^0^4^0.000000^0.000000^0^0^0^0^0"  # the web app's session time-out, 16 bits
DEFINITION = {"kind": 0, "fileName": TREND, "headText": HEAD, "itemList": ITEM}

# Page, values as the device's own pages name them, and the answer. Pages that change something change it the same way
# each time, so that both spellings must find it as the other left it.
CASES = [
    ("Authenticate", {"userName": "raviz", "password": "raviz"}, LOGGED_IN),
    ("Authenticate", {"userName": "raviz", "password": "wrong"}, "Response=fail,Error=1"),
    ("SetValuesInRegister", {"register": f"{SPARE_TEXT}=named"}, "true"),
    ("GetValuesFromRegister", {"register": f"{SPARE_TEXT}~4.102.0"}, "named~60000"),
    ("SetApplications", {"records": f"{TREND_SLOT}^Facility^TRUE"}, "true"),
    ("SetTrendFiles", {"records": f"{TREND}^Facility^TRUE"}, "true"),
    ("SetDataPoints", {"records": f"Spare^{SPARE_TEXT}^^Facility^TRUE^0"}, "true"),
    ("SetupTrendFile", DEFINITION, "0"),
    ("SetupTrendFile", {**DEFINITION, "kind": 2}, f"0~{TREND}"),  # a draft in \Flash\web\Temp
    ("ReadTrendFile", {"kind": 0, "fileName": TREND}, f"{HEAD}~{ITEM}"),
    ("GetTrendVariableNames", {"fileName": TREND},
     f'<tf name="{TREND}" desp="{TREND}" maxrecs="100"><tv dtype="3" id="0" unit="">Timeout</tv>'),
    ("DeleteTrendAnalysisFile", {"kind": 0, "fileName": TREND}, "0"),
]


# What a page starts from, each time, and what it leaves beside its answer.
BEFORE = {
    "GetValuesFromRegister": lambda admin: admin.write(f"{SPARE_TEXT}=named"),
    "SetValuesInRegister": lambda admin: admin.write(f"{SPARE_TEXT}=before"),
    "DeleteTrendAnalysisFile": lambda admin: admin.page("SetupTrendFile", **DEFINITION),
}
AFTER = {
    "SetValuesInRegister": lambda admin: admin.read(SPARE_TEXT),
    "DeleteTrendAnalysisFile": lambda admin: admin.page("ReadTrendFile", kind=0, fileName=TREND),
}


def other_spelling(values):
    return {name[0].upper() + name[1:]: value for name, value in values.items()}


def test_every_page_that_was_spelt_two_ways_takes_both_spellings_alike(device):
    admin = start_web_device(device, APPS)

    def outcome(page, values):
        BEFORE.get(page, lambda _: None)(admin)
        answer = admin.page(page, **values)
        return answer, AFTER.get(page, lambda _: None)(admin)

    for page, values, answer in CASES:
        first = outcome(page, values)
        assert first[0] == answer, page
        assert outcome(page, other_spelling(values)) == first, page
        # Without the names a page does something else, so that the two above show that each spelling was read.
        assert outcome(page, {}) != first, page
        if page == "Authenticate":
            assert admin.log_in() == LOGGED_IN


def test_trend_data_is_the_same_by_either_spelling(device):
    admin = start_web_device(device, APPS)
    assert admin.page("SetupTrendFile", **DEFINITION) == "0"
    window = {"fileName": TREND, "firstVariable": 1, "numVariables": 1, "numRecords": 3}
    xml = wait_for(lambda: admin.page("GetTrendData", **window), "a record")
    assert '<tv name="Timeout" unit="">60000,' in xml, xml
    # A record may come between two requests; at the next try they agree.
    wait_for(lambda: admin.page("GetTrendData", **window) == admin.page("GetTrendData", **other_spelling(window)),
             "the same records by both spellings")
    assert admin.page("GetTrendData", fileName=TREND) == ""  # no variables asked for: nothing
