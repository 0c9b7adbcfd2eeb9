"""Every page that the server serves, sent as a link, an image or a form of another site would send it."""

import functools
import http.server
import os
import threading
import time

from conftest import wait_for
from test_web_pages import Browser, browser  # noqa: F401 (a fixture)
from web import CONTENT, start_web_device

SPARE_TEXT = "0.0.8"
TREND_SLOT, FACILITY_SLOT = 8, 9
APPS = {TREND_SLOT: 7, FACILITY_SLOT: 108}
TREND = "Kept"
HEAD = f"{TREND}^0^0^0^^^^0^60^60^3^100^0"  # stopped, so that it never records and its files stay as they are
ITEM = "Spare^^0^0^0^8^0^0^0.000000^0.000000^0^0^0^0^0"
RECORDS = {
    "SetApplications": f"{TREND_SLOT}^Facility^TRUE",
    "SetTrendFiles": f"{TREND}^Facility^TRUE",
    "SetDataPoints": f"Spare^{SPARE_TEXT}^^Facility^TRUE^0",
}
# Pages that the start script answers beside the content's own.
PAGE_MANAGER = ["/appmgr/configure.lsp", "/appmgr/help.lsp", "/appmgr/application-list.lsp", "/appmgr/other.lsp"]


def served_paths():
    files = [path for path in sorted(CONTENT.rglob("*")) if path.is_file()]
    return ["/" + path.relative_to(CONTENT).as_posix() for path in files] + PAGE_MANAGER


def snapshot(device):
    """Every folder, and every file with its bytes; but the web server's log, the working copies that the trend app
    saves as time goes by, and the drafts of files that are being replaced."""
    def kept(path):
        return path.name != "HttpTrace.txt" and not path.name.startswith(".<draft>") and path.parent.name != "ws"
    return {path.relative_to(device.fs): path.is_file() and path.read_bytes() for path in device.fs.rglob("*") if kept(path)}


def changes(before, after, unsettled=()):
    return sorted(str(path) for path in before.keys() | after.keys()
                  if str(path) not in unsettled and before.get(path) != after.get(path))


def values_that_change_all(page, session):
    """Each page's values as its own page sends them, so that a request that got through would change something."""
    return {
        "Register": f"{SPARE_TEXT}=forged", "Records": RECORDS.get(page, ""), "Kind": 0, "FileName": TREND,
        "HeadText": HEAD, "ItemList": ITEM, "UserName": "raviz", "Password": "raviz", "userName": "raviz",
        "sessionId": session, "slot": TREND_SLOT, "input": 1, "points": 1, "pointText": "0,0.1", "parameter": 6,
        "value": "1.5", "isCookieEnable": 1,
    }


def fields(values):
    return [word for item in values.items() for word in ("--data-urlencode", "%s=%s" % item)]


def test_no_page_changes_anything_for_a_plain_read_or_another_sites_page(device):
    admin = start_web_device(device, APPS)
    session = next(line.split()[-1] for line in admin.jar.read_text().splitlines() if "\tsessionId\t" in line)
    assert admin.write(f"{SPARE_TEXT}=before") == "true"
    assert admin.page("SetupTrendFile", Kind=0, FileName=TREND, HeadText=HEAD, ItemList=ITEM) == "0"
    for name, content in {"Flash/staged.chk": "", "Flash/Deploy/package.txt": "staged", "Flash/web/Temp/old": ""}.items():
        (device.fs / name).parent.mkdir(parents=True, exist_ok=True)
        (device.fs / name).write_text(content)
    long_ago = time.time() - 3600
    os.utime(device.fs / "Flash/web/Temp/old", (long_ago, long_ago))

    before = snapshot(device)
    time.sleep(2)  # what the device writes by itself meanwhile is no request's doing
    quiet = snapshot(device)
    unsettled = set(changes(before, quiet))
    assert not {f"qdData/{name}" for name in ("appTable.cfg", "Trend/Kept")} & unsettled

    other_port = admin.base.rsplit(":", 1)[0] + f":{device.port(80) + 1}"
    statuses = {}
    for path in served_paths():
        page = path.rsplit("/", 1)[-1].removesuffix(".lsp")
        values = fields(values_that_change_all(page, session))
        statuses[path] = (
            admin.status(path, "-G", *values),
            admin.status(path, "-G", "-H", "Sec-Fetch-Site: same-site", *values),  # an image of another port
            admin.status(path, "-H", f"Origin: {other_port}", *values),
        )
    assert all(status not in (0, 500) for answers in statuses.values() for status in answers), statuses
    assert {path: answers for path, answers in statuses.items() if answers[2] not in (403, 404)} == {}

    assert changes(quiet, snapshot(device), unsettled) == []
    assert admin.page("ValidateUserSession", userName="raviz", sessionId=session) == "true"
    assert admin.read(f"{SPARE_TEXT}~{FACILITY_SLOT}.105.3~{FACILITY_SLOT}.105.4~{FACILITY_SLOT}.105.5") == "before~0~0~0"
    # The pages that only read still answer a plain read, even for a link of another site.
    for headers in ([], ["-H", f"Referer: {other_port}/"]):
        assert admin.get(f"/lsp/GetValuesFromRegister.lsp?Register={SPARE_TEXT}", *headers) == "before"
        assert admin.get(f"/lsp/ReadTrendFile.lsp?Kind=0&FileName={TREND}", *headers).startswith(TREND)

    # The same values from the device's own page do change it.
    own = ["-H", f"Origin: {admin.base}"]
    assert admin.page("DeleteTrendAnalysisFile", *own, Kind=0, FileName=TREND) == "0"
    assert admin.page("SetValuesInRegister", *own, Register=f"{SPARE_TEXT}=forged") == "true"
    assert admin.page("SetTrendFiles", *own, Records=RECORDS["SetTrendFiles"]) == "true"
    assert not (device.fs / "qdData/Trend/Kept").exists()


ATTACK = """<!doctype html><title>elsewhere</title><script>
const device = "{device}/lsp/";
const image = (path) => new Promise((done) => Object.assign(new Image(), {{ onload: done, onerror: done, src: device + path }}));
const form = new URLSearchParams({{ Register: "{spare}=posted" }});
Promise.allSettled([
  image("DeleteTrendAnalysisFile.lsp?Kind=0&FileName={trend}"),
  image("SetValuesInRegister.lsp?Register={spare}=forged"),
  fetch(device + "SetupTrendFile.lsp?Kind=0&FileName=New&HeadText={head}&ItemList={item}", {{ mode: "no-cors", credentials: "include" }}),
  fetch(device + "SetValuesInRegister.lsp", {{ method: "POST", body: form, mode: "no-cors", credentials: "include" }}),
]).then(() => (document.title = "done"));
</script>"""


def test_a_page_on_another_port_of_the_same_host_changes_nothing_in_a_browser(device, browser, tmp_path):
    admin = start_web_device(device, APPS)
    assert admin.write(f"{SPARE_TEXT}=before") == "true"
    assert admin.page("SetupTrendFile", Kind=0, FileName=TREND, HeadText=HEAD, ItemList=ITEM) == "0"
    browser.log_in(admin.base)
    wait_for(lambda: browser.driver.get_cookie("sessionId"), "the browser's session")

    (tmp_path / "attack.html").write_text(ATTACK.format(device=admin.base, spare=SPARE_TEXT, trend=TREND, head=HEAD, item=ITEM))
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=tmp_path)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as elsewhere:
        threading.Thread(target=elsewhere.serve_forever, daemon=True).start()
        browser.driver.get(f"http://localhost:{elsewhere.server_address[1]}/attack.html")
        wait_for(lambda: browser.driver.title == "done", "the other site's requests")
        elsewhere.shutdown()
    browser.driver.get_log("browser")  # the refusals it was given, which are no fault of the device's pages

    assert admin.read(SPARE_TEXT) == "before"
    assert (device.fs / "qdData/Trend" / TREND).exists() and not (device.fs / "qdData/Trend/New").exists()
