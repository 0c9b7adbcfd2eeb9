"""The web server as curl and rough clients meet it."""

import collections
import concurrent.futures
import contextlib
import socket
import stat
import subprocess
import threading
import time

import pytest

from conftest import is_listening, wait_for
from web import LOGGED_IN, WEB_SLOT, Curl, add_user, package_files, start_web_device, wait_until_serving, web_log

SPARE_TEXT = "0.0.8"
ORIFICE_RUN, RUN_SLOT = 20, 10


def check_register_access(device, secure):
    client = Curl(device, "visitor", secure)
    assert client.log_in(password="wrong") == "Response=fail,Error=1"
    for by_query in (["-G"], []):
        assert client.read(SPARE_TEXT, *by_query) == "errorCode=602"
    assert client.write(f"{SPARE_TEXT}=intruder") == "errorCode=602"

    assert client.log_in() == LOGGED_IN
    assert client.read(SPARE_TEXT) == ""
    assert client.write(f"{SPARE_TEXT}=by form & more") == "true"
    for by_query in (["-G"], []):
        assert client.read(f"{SPARE_TEXT}~{WEB_SLOT}.102.1~200.1.1", *by_query) == "by form & more~4~???"
    # A link or an image can send a plain read, which changes nothing.
    assert client.status(f"/lsp/SetValuesInRegister.lsp?Register={SPARE_TEXT}=by+query") == 405
    assert client.read(SPARE_TEXT, "-G") == "by form & more"


def test_registers_need_a_session(device):
    start_web_device(device)
    check_register_access(device, secure=False)


def test_https_can_be_switched_on_off_and_on_again(device):
    admin = start_web_device(device)
    secure = Curl(device, secure=True)
    assert not is_listening(device.port(443))
    assert stat.S_IMODE((device.root / "board/cakey.pem").stat().st_mode) == 0o600

    assert admin.write(f"{WEB_SLOT}.101.2=1") == "true"
    check_register_access(device, secure=True)
    assert admin.get("/", "-L", *secure.trust, "-o", "/dev/null", "-w", "%{url_effective}") == secure.base + "/pages/login.html"

    assert admin.write(f"{WEB_SLOT}.101.2=0") == "true"
    assert is_listening(device.port(443)) and secure.page("GetDeviceDetail") is None
    assert admin.write(f"{WEB_SLOT}.101.2=1") == "true"
    assert secure.page("GetDeviceDetail") == "OK"

    assert admin.write(f"{WEB_SLOT}.101.2=0") == "true"
    admin.page("Localhost")
    assert not is_listening(device.port(443))
    assert "failed" not in web_log(device) + device.console()


def test_the_console_tells_where_the_web_listens_and_the_log_keeps_the_rest(device):
    admin = start_web_device(device)
    session = next(line.split()[-1] for line in admin.jar.read_text().splitlines() if "\tsessionId\t" in line)
    assert admin.page("LogOut", userName="raviz", sessionId=session) == "true"
    device.stop()
    console = device.console()
    assert f"quendaris: web listens on 127.0.0.1:{device.port(80)}\n" in console
    assert f"switches it on, on 127.0.0.1:{device.port(443)}\n" in console
    for text in ("Server listening", "HTTPS listens once", "OK. Ports", "Opening trace file", "Log out"):
        assert text not in console, text
    assert "\ntrue\n" not in console
    log = web_log(device)
    # The device's ports, and where they listen on the host.
    web = f"127.0.0.1:{device.port(80)}"
    for text in (f"Server listening on IPv4 port 80 (host port {device.port(80)})", f"OK. Ports 80:0 ({web})",
                 "HTTPS listens once it is switched on", "OK. Ports 0:0", "Log out: session ended"):
        assert text in log, text


# An address that names no register, what hosts have always read for it, and what the trace says is wrong.
WRONG_ADDRESSES = [
    ("99.0.0", "???", "99.0.0: slot 99 holds no app"),
    (f"{RUN_SLOT}.7.999", "???", f"{RUN_SLOT}.7.999: array {RUN_SLOT}.7 has no index 999"),
    (f"{RUN_SLOT}.150.0", "???", f"{RUN_SLOT}.150.0: the app in slot {RUN_SLOT} has no array 150"),
    (f"{RUN_SLOT}.7", "", f'"{RUN_SLOT}.7" is not an address'),
    ("abc", "", '"abc" is not an address'),
    (f"{RUN_SLOT}.7.19x", "", f'"{RUN_SLOT}.7.19x" is not an address'),
    (f"{RUN_SLOT}.7.19 ", "", f'"{RUN_SLOT}.7.19 " is not an address'),
]


def test_an_address_that_names_no_register_reads_as_before_and_the_trace_says_why(device):
    admin = start_web_device(device, {RUN_SLOT: ORIFICE_RUN})
    for address, answer, _ in WRONG_ADDRESSES:
        for _ in range(2):  # a page that polls it is told once
            assert admin.read(f"{WEB_SLOT}.102.0~{address}") == (answer and f"60000~{answer}"), address
    log = web_log(device)
    told = [line for line in log.splitlines() if line.startswith("GetValuesFromRegister: ")]
    # One line each, which grep finds on its own.
    assert len(told) == len(WRONG_ADDRESSES), log
    for address, _, why in WRONG_ADDRESSES:
        assert sum(line.startswith(f"GetValuesFromRegister: {why}") for line in told) == 1, (address, log)
    assert "4.102.0" not in log


def test_the_landing_page_leads_to_the_right_page(device):
    admin = start_web_device(device)
    visitor = Curl(device, "visitor")

    def lands_on(client):
        return client.get("/any/folder/", "-L", "-o", "/dev/null", "-w", "%{url_effective}").split("/pages/")[1]

    assert lands_on(visitor) == "login.html"
    assert "disablecookieerror.html" in Curl(device, "new").get("/lsp/Localhost.lsp?isCookieEnable=1", "-i")

    assert admin.write(f"{WEB_SLOT}.102.1=2~{WEB_SLOT}.101.1=0") == "true"
    assert lands_on(visitor) == lands_on(visitor) == "admin.html?chk=1"
    assert lands_on(Curl(device, "third")) == "sessionerror.html"

    assert visitor.write(f"{WEB_SLOT}.101.1=1") == "true"
    next(device.fs.glob("qdData/*/webuser.cfg")).unlink()
    assert lands_on(visitor) == "admin.html?Popup=1&chk=1"


def test_only_an_administrator_manages_settings_and_software(device):
    admin = start_web_device(device)
    add_user(device, "Operator", "a&b", "User")
    operator = Curl(device, "operator")
    assert operator.log_in("operator", "a&b") == LOGGED_IN

    assert operator.write(f"{SPARE_TEXT}=allowed") == "true"
    for address in ("4.101.1", "04.101.01", "4.101.1.0.1", "4.101.2", "4.101.3", "4.102.0", "4.102.1", "4.102.2", "4.102.3"):
        assert operator.write(f"{address}=0") == "false", address
    assert admin.read("4.101.1~4.102.1") == "1~4"
    assert [operator.page("VerifyAdminUser", userName=name) for name in ("RAVIZ", "operator")] == ["true", "false"]
    assert "Only an administrator" in operator.page("CheckDeployFolder")
    assert "Only an administrator" in operator.upload(__file__)
    assert not (device.fs / "Flash/Deploy").exists()


OPERATIONS, OPERATIONS_SLOT = 18, 5


def test_a_plain_user_cannot_have_an_app_switch_the_login_off(device):
    admin = start_web_device(device, {OPERATIONS_SLOT: OPERATIONS})
    add_user(device, "Operator", "pw", "User")
    operator = Curl(device, "operator")
    assert operator.log_in("operator", "pw") == LOGGED_IN

    # One periodic operation that copies, every second, its own kind (0) to its output.
    copy_each_second = ["255.0=1", "1.0=0", "2.0=1", "3.0=255", f"4.0={OPERATIONS_SLOT}.1.0"]
    assert operator.write("~".join(f"{OPERATIONS_SLOT}.{pair}" for pair in copy_each_second)) == "true"
    for output in (f"{WEB_SLOT}.101.1", f"{WEB_SLOT}.101.0", f"{WEB_SLOT}.102.0"):
        assert operator.write(f"{OPERATIONS_SLOT}.6.0={output}") == "false", output
    assert operator.read(f"{OPERATIONS_SLOT}.6.0") == "0.0.0"

    assert admin.write(f"{OPERATIONS_SLOT}.6.0={WEB_SLOT}.102.2") == "true"
    wait_for(lambda: admin.read(f"{WEB_SLOT}.102.2") == "0", "the operation")
    assert admin.read(f"{WEB_SLOT}.101.1") == "1"


def test_sessions_opened_without_a_login_end_when_it_is_switched_on(device):
    admin = start_web_device(device)
    assert admin.write(f"{WEB_SLOT}.101.1=0") == "true"
    visitor = Curl(device, "visitor")
    visitor.get("/", "-L", "-o", "/dev/null")
    assert visitor.read(f"{WEB_SLOT}.101.1") == "0"

    assert admin.write(f"{WEB_SLOT}.101.1=1") == "true"
    assert visitor.read(f"{WEB_SLOT}.101.1") == "errorCode=602"
    assert visitor.write(f"{WEB_SLOT}.101.1=0") == "errorCode=602"
    assert admin.read(f"{WEB_SLOT}.101.1") == "1"


def test_public_pages_refuse_missing_and_mistyped_values_in_their_own_words(device):
    admin = start_web_device(device)
    visitor = Curl(device, "visitor")
    answers = {
        ("GetConfiguration", ()): "",
        ("GetConfiguration", (("configParam", "3x"),)): "",
        ("GetConfiguration", (("configParam", "3"),)): "60000",
        ("LogOut", ()): "false",
        ("LogOut", (("userName", "raviz"), ("sessionId", "12 junk"))): "false",
        ("ValidateUserSession", ()): "false",
        ("ValidateUserSession", (("userName", "raviz"), ("sessionId", "0x10"))): "false",
        ("RefreshUserSession", (("userName", "raviz"), ("sessionId", "1e3"))): "errorCode=602",
    }
    for (page, values), answer in answers.items():
        assert visitor.status(f"/lsp/{page}.lsp", "-d", "", *[w for v in values for w in ("--data-urlencode", "%s=%s" % v)]) == 200
        assert visitor.page(page, **dict(values)) == answer, (page, values)
    session = next(line.split()[-1] for line in admin.jar.read_text().splitlines() if "\tsessionId\t" in line)
    for cookie in (f"sessionId={session}junk", "sessionId=", f"sessionId={session}.0"):
        assert visitor.read("0.0.2", "-b", f"uname=raviz; {cookie}") == "errorCode=602", cookie
    trace = device.fs / "HttpTrace.txt"
    assert not trace.exists() or "Error in" not in trace.read_text()
    assert admin.read("0.0.2") != "errorCode=602"


SECRET_PATHS = [
    "/certs/cakey.pem", "/CERTS/CaKey.PEM", "//certs//cakey.pem", "/%63erts%2fcakey.pem", "/pages/../certs/cakey.pem",
    "/pages/..%5ccerts%5ccakey.pem", "/./certs\\cakey.pem", "/certs./cakey.pem", "/c*/cakey.pem", "/%2563erts/cakey.pem",
    "/.config", "/%2eCONFIG", "/manageservercons.LSP", "/lsp/../ManageServerCons.lsp", "/WEBCONTENT.zip",
    "/lib/session.lua", "/LIB/session.LU%41", "/lib/session.lua%5c", "/lib/session.lua/.",
    "/lsp/GetDeviceDetail.lsp%00.txt", "/lsp/GetDeviceDetail.lsp.", "/lsp/GetDeviceDetail.lsp%20", "/lsp/GetDeviceDetail.ls%3f",
    "/../Status.txt", "/%2e%2e/%2e%2e/qdData/Shared/webuser.cfg", "/..\\..\\..\\board\\cakey.pem", "/HttpTrace.txt",
]


@pytest.mark.parametrize("from_folder", [False, True])
def test_no_spelling_of_a_url_gives_a_secret(device, from_folder):
    files = {**package_files(""), "web/certs/cakey.pem": "key", "Status.txt": "0"} if from_folder else {}
    for name, content in files.items():
        path = device.fs / "Flash" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content.encode() if isinstance(content, str) else content)
    admin = start_web_device(device)
    assert admin.read(f"{WEB_SLOT}.102.5") == ("0" if from_folder else "1")

    for path in SECRET_PATHS:
        assert admin.status(path) in (400, 404), path
    for path in ("/LSP//getdevicedetail.LSP", "/lsp/GetDeviceDetail.ls%70", "/lsp/GetDeviceDetail.lsp\\", "/lsp/GetDeviceDetail.lsp/."):
        assert admin.get(path) == "OK", path


@pytest.mark.parametrize("start_script", [None, "function (", "manageServerConnections = nil"])
def test_content_on_the_flash_that_cannot_start_gives_way_to_the_built_in_pages(device, start_script):
    web = device.fs / "Flash/web"
    web.mkdir(parents=True)
    (web / "Webcontent.zip").write_bytes(b"")
    (web / "version.txt").write_text("7.1")
    if start_script is not None:
        (web / "ManageServerCons.lsp").write_text(start_script)
    admin = start_web_device(device)
    assert admin.read(f"{WEB_SLOT}.102.5") == "1"
    assert "cannot start: serving the built-in content" in web_log(device)
    assert admin.get("/version.txt") != "7.1"


def test_rough_clients_are_turned_away_and_the_measurement_goes_on(device):
    admin = start_web_device(device, {RUN_SLOT: ORIFICE_RUN}, speed=1)
    memory_before = device.memory_kb()

    def connect():
        return socket.create_connection(("127.0.0.1", device.port(80)), timeout=30)

    with connect() as client:
        client.sendall(b"GET / HTTP/1.1\r\nX: " + b"x" * (64 << 20))
        assert client.recv(99).startswith(b"HTTP/1.1 431")

    with contextlib.ExitStack() as crowd:
        stalled = [crowd.enter_context(connect()) for _ in range(200)]
        for client in stalled:
            with contextlib.suppress(ConnectionError):
                client.sendall(b"POST /lsp/Authenticate.lsp HTTP/1.1\r\nContent-Length: 9\r\n\r\nUser")
        assert admin.page("GetDeviceDetail") == "OK"
        with contextlib.suppress(ConnectionError):
            assert stalled[0].recv(99) == b""

    broken = admin.page("Handlepost", "-H", "Content-Type: multipart/form-data; boundary=b", "-d", "--b\r\nno head")
    assert "603" in broken and "Failed to extract" in broken

    assert admin.read(f"{RUN_SLOT}.2.4") == "0"  # seconds missed
    assert device.memory_kb("VmHWM") - memory_before < 32_000


def test_only_the_devices_own_pages_change_its_state_and_none_is_framed(device):
    admin = start_web_device(device)
    own = admin.base
    other_port = own.rsplit(":", 1)[0] + f":{device.port(80) + 1}"
    refused = [
        ["-H", f"Origin: {other_port}"],
        ["-H", "Origin: null"],
        ["-H", f"Origin: {own.replace('http:', 'https:')}"],
        ["-H", f"Referer: {other_port}/page.html"],
        ["-H", f"Referer: {own}.attacker.example/"],
        ["-H", "Sec-Fetch-Site: same-site", "-H", f"Origin: {own}"],
    ]
    for headers in refused:
        assert admin.status("/lsp/SetValuesInRegister.lsp", *headers, "-d", f"Register={SPARE_TEXT}=forged") == 403, headers
        assert admin.status(f"/lsp/SetValuesInRegister.lsp?Register={SPARE_TEXT}=forged", *headers) == 403, headers
        assert admin.status("/lsp/GetValuesFromRegister.lsp", *headers, "-d", f"Register={SPARE_TEXT}") == 403, headers
    assert admin.status("/lsp/LogOut.lsp?userName=raviz", "-H", f"Referer: {other_port}/") == 403
    assert admin.read(SPARE_TEXT) == ""

    for headers in ([], ["-H", f"Origin: {own}"], ["-H", f"Referer: {own}/pages/admin.html"], ["-H", "Sec-Fetch-Site: same-origin"]):
        assert admin.write(f"{SPARE_TEXT}=own", *headers) == "true", headers
    assert admin.status(f"/lsp/GetValuesFromRegister.lsp?Register={SPARE_TEXT}", "-H", f"Referer: {other_port}/") == 200
    for path in ("/pages/login.html", "/lsp/GetDeviceDetail.lsp", "/no/such/page.html"):
        head = admin.get(path, "-i").lower()
        assert "x-frame-options: deny" in head and "frame-ancestors 'none'" in head, path


def test_a_guesser_is_held_back_beside_an_operator_at_the_same_address_and_untroubled_good_logins(device):
    admin = start_web_device(device)
    guesser, away = Curl(device, "guesser"), ["--interface", "127.0.0.2"]
    operator = Curl(device, "operator")
    assert operator.page("Authenticate", *away, UserName="raviz", Password="raviz") == LOGGED_IN

    def guess():
        return guesser.page("Authenticate", *away, UserName="raviz", Password="wrong")

    for _ in range(5):
        assert guess() == "Response=fail,Error=1"
    for held_for in (1, 2):
        started = time.monotonic()
        assert guess() == "Response=fail,Error=1"
        assert time.monotonic() - started >= held_for

    with concurrent.futures.ThreadPoolExecutor() as pool:
        # The operator beside the guesser reads at full pace, and so does a page that checks a live session.
        assert admin.write(f"{SPARE_TEXT}=beside") == "true"
        live = next(line.split()[-1] for line in operator.jar.read_text().splitlines() if "\tsessionId\t" in line)
        reads = [pool.submit(operator.read, SPARE_TEXT, *away) for _ in range(5)]
        polls = [pool.submit(guesser.page, "ValidateUserSession", *away, userName="raviz", sessionId=live)
                 for _ in range(8)]
        assert [read.result() for read in reads] == ["beside"] * 5
        assert [poll.result() for poll in polls] == ["true"] * 8

        # One of two guesses waits 4 s; the other is refused while it waits.
        guesses = [pool.submit(guesser.status, "/lsp/Authenticate.lsp", *away, "-d", "UserName=raviz") for _ in range(2)]
        assert Curl(device, "user").log_in() == LOGGED_IN
        assert admin.read("0.0.2") != "errorCode=602"
        assert not all(guess.done() for guess in guesses)
        assert sorted(guess.result() for guess in guesses) == [200, 429]

    # Guesses spread over other addresses are held back by the user that they guess, but only where an address has
    # failed itself: the user from an address that never failed logs in at once.
    started = time.monotonic()
    assert Curl(device, "newcomer").page("Authenticate", "--interface", "127.0.0.4", userName="raviz", password="raviz") == LOGGED_IN
    assert time.monotonic() - started < 4
    log = (device.fs / "qdData/Security.log").read_bytes()
    assert log.count(b"Web logins from 127.0.0.2 held back after 5 failures") == 1
    assert log.count(b"Web logins as raviz held back after 5 failures") == 1


def test_wrong_sessions_are_held_back_and_no_one_client_fills_the_session_table(device):
    admin = start_web_device(device)
    assert admin.write("4.101.1=0") == "true"  # the landing page hands out sessions, and ends the one it was shown
    live = next(line.split()[-1] for line in admin.jar.read_text().splitlines() if "\tsessionId\t" in line)

    def visit(address, cookies=""):
        """Where the landing page sends a browser of that address."""
        command = ["curl", "-s", "-o", "/dev/null", "-w", "%{redirect_url}", "--interface", address,
                   "-H", f"Cookie: dummy=10{cookies}", f"{admin.base}/lsp/Localhost.lsp?isCookieEnable=1"]
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout

    guesses = [number for number in range(1, 100) if str(number) != live][:6]
    for number in guesses[:5]:
        visit("127.0.0.3", f"; uname=raviz; sessionId={number}")
    started = time.monotonic()
    visit("127.0.0.3", f"; uname=raviz; sessionId={guesses[5]}")
    assert time.monotonic() - started >= 1
    log = (device.fs / "qdData/Security.log").read_bytes()
    assert log.count(b"Web sessions from 127.0.0.3 held back after 5 wrong ones") == 1

    # The guesser took every free entry; a newcomer is still served, and the administrator keeps his.
    assert visit("127.0.0.3").endswith("/pages/sessionerror.html")
    assert visit("127.0.0.4").endswith("/pages/admin.html?chk=1")
    assert admin.page("ValidateUserSession", userName="raviz", sessionId=live) == "true"


def test_a_crowd_of_requests_is_each_answered_or_told_to_come_back(device):
    start_web_device(device)
    request = b"GET /lsp/GetDeviceDetail.lsp HTTP/1.1\r\nHost: device\r\nConnection: close\r\n\r\n"
    clients = [socket.socket() for _ in range(1000)]
    answers = [b""] * len(clients)

    def ask(number):
        with clients[number] as client:
            client.settimeout(60)
            with contextlib.suppress(OSError):
                client.connect(("127.0.0.1", device.port(80)))
                client.sendall(request)
                while block := client.recv(4096):
                    answers[number] += block

    crowd = [threading.Thread(target=ask, args=(number,)) for number in range(len(clients))]
    for thread in crowd:
        thread.start()
    for thread in crowd:
        thread.join()
    statuses = collections.Counter(answer[:12] for answer in answers)
    assert set(statuses) <= {b"HTTP/1.1 200", b"HTTP/1.1 503"}, statuses
    assert statuses[b"HTTP/1.1 200"] >= 32


def test_the_web_app_can_be_restarted_from_its_own_page(device):
    admin = start_web_device(device)
    admin.write(f"0.20.{WEB_SLOT + 1}=1")
    wait_until_serving(device, starts=2)
    assert "OK. Ports 0:0" in web_log(device)
    assert admin.read(f"{WEB_SLOT}.102.0") == "60000"
