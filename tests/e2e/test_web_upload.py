"""Software packages, sound and hostile, on their way to the deployment folder."""

import os
import stat
import struct
import subprocess
import time
import zipfile

import pytest

from conftest import wait_for
from web import LOGGED_IN, WEB_SLOT, Curl, package_files, start_web_device, wait_until_serving, zipped

NOT_EXTRACTED = "ERROR: Failed to extract the package file."
NO_SPACE = "ERROR: Not enough free space to carry on deployment."


@pytest.fixture
def admin(device):
    return start_web_device(device, speed=100)


def saved(device, content):
    path = device.root.parent / "package.zip"
    path.write_bytes(content)
    return path


def with_stated_size(archive, size):
    """The archive, with another unpacked size in the directory entry of its last file."""
    field = archive.rindex(b"PK\x01\x02") + 24
    return archive[:field] + struct.pack("<I", size) + archive[field + 4:]


def test_a_package_is_installed_and_its_pages_take_the_next_one(device, admin):
    files = package_files(admin.read("0.0.1")[:7])
    for start, version in enumerate(("7.1", "7.2"), 2):
        assert admin.page("CheckDeployFolder") == "699 "
        answer = admin.upload(saved(device, zipped({**files, "web/version.txt": version})))
        assert answer == "#@200#@0.7.26=0~0.0.28=SUCCESS: Deployment successful. "
        wait_until_serving(device, start)
        assert admin.read("0.0.27") == "errorCode=602"
        assert admin.log_in() == LOGGED_IN
        assert admin.read(f"0.0.27~0.7.26~{WEB_SLOT}.102.5") == f"{version}~1~0"
        assert admin.get("/version.txt") == version


def test_a_package_that_does_not_fit_leaves_nothing_but_its_error(device, admin):
    good = {"FlashPartNumber": admin.read("0.0.1"), "web/version.txt": "7.1", "web/Webcontent.zip": "-"}
    program = {**good, "Quendaris.exe": "new", "QdExeInfo/web/version.txt": "7.0"}
    link = zipfile.ZipInfo("web/link")
    link.external_attr = (stat.S_IFLNK | 0o777) << 16
    padded = zipped({**good, "web/last": bytes(100_000)})
    cases = [
        (b"no archive", NOT_EXTRACTED),
        (zipped({**good, "../outside": "x"}), NOT_EXTRACTED),
        (zipped({**good, "web\\..\\..\\outside": "x"}), NOT_EXTRACTED),
        (zipped({**good, "/outside": "x"}), NOT_EXTRACTED),
        (zipped({**good, link: "/etc"}), NOT_EXTRACTED),
        (zipped({**good, "web/page": "intact"}, zipfile.ZIP_STORED).replace(b"intact", b"broken"), NOT_EXTRACTED),
        (zipped({**good, **{f"web/{n:0200}": "" for n in range(9000)}}), NOT_EXTRACTED),
        (with_stated_size(padded, 10), NOT_EXTRACTED),
        (with_stated_size(padded, 0xFFFFFFFE), NO_SPACE),
        (zipped({**good, "FlashPartNumber": None}), "ERROR: FlashPartNumber file not found."),
        (zipped({**good, "FlashPartNumber": "1234567"}), "ERROR: Failure in FlashPartNumber match."),
        (zipped({"FlashPartNumber": good["FlashPartNumber"]}), "ERROR: ba.mkio failed for/web/version.txt"),
        (zipped({**good, "web/version.txt": None}), "ERROR: Not able to access /web/version.txt file "),
        (zipped({**good, "web/Webcontent.zip": None}), "ERROR: Webcontent.zip file not found."),
        (zipped({**program, "web/Webcontent.zip": None}), "ERROR: Webcontent.zip file not found"),
        (zipped({**program, "QdExeInfo/web/version.txt": None}), "ERROR: File not found /QdExeInfo/web/version.txt"),
        (zipped({**program, "QdExeInfo/web/version.txt": "0.0"}), "ERROR: Version mismatch observed"),
        # Pages that could not start would leave the device without the page that replaces them.
        (zipped(good), "ERROR: web/ManageServerCons.lsp missing or damaged."),
        (zipped({**program, "web/ManageServerCons.lsp": "function ("}),
         "ERROR: web/ManageServerCons.lsp missing or damaged."),
        (zipped({**good, "web/ManageServerCons.lsp": "", "web/.config": "end"}),
         "ERROR: web/.config missing or damaged."),
    ]
    for number, (archive, error) in enumerate(cases):
        assert admin.upload(saved(device, archive)) == f"#@603#@0.7.26=0~0.0.28={error} ", number
        assert admin.read("0.0.28") == error
        assert not (device.fs / "Flash/Deploy").exists() and not list(device.root.rglob("outside"))
        assert (device.fs / "Flash/Status.txt").read_text() == "0"

    oversize = f"Content-Length: {int(admin.read('0.9.3')) // 2}"
    assert NO_SPACE in admin.upload(saved(device, padded), "-H", oversize)


def test_a_zip_bomb_is_refused_before_it_is_unpacked_and_the_next_upload_is_taken(device, admin):
    files = package_files(admin.read("0.0.1")[:7])
    bomb = zipped({**files, "web/zeros": bytes(200_000_000)})
    assert len(bomb) < 1_000_000
    # As it is, and claiming a small size for its zeros, which unpacking finds out at once.
    for archive, error in ((bomb, NO_SPACE), (with_stated_size(bomb, 1000), NOT_EXTRACTED)):
        started = time.monotonic()
        assert admin.upload(saved(device, archive)) == f"#@603#@0.7.26=0~0.0.28={error} "
        # Unpacked, it would take minutes: the bound only tells a refusal from that.
        assert time.monotonic() - started < 30
        assert not (device.fs / "Flash/Deploy").exists()
    assert admin.page("CheckDeployFolder") == "699 "
    answer = admin.upload(saved(device, zipped(files)))
    assert answer == "#@200#@0.7.26=0~0.0.28=SUCCESS: Deployment successful. "
    wait_until_serving(device, 2)


def test_what_an_earlier_upload_left_is_cleared_first(device, admin):
    (device.fs / "Flash/Deploy/web").mkdir(parents=True)
    (device.fs / "Flash/Status.txt").write_text("1")
    assert admin.page("CheckDeployFolder").startswith("#@602#@ = ~ =ERROR:Upgrade Clean up operation in progress.")
    assert (device.fs / "Flash/Status.txt").read_text() == "0"
    assert admin.page("CheckDeployFolder") == "699 "
    assert Curl(device, "visitor").page("CheckDeployFolder") == "sessionId or uname NIL "


@pytest.mark.parametrize("signal, options, answer", [
    ("103.0", ["--limit-rate", "100k"], "Abort button clicked "),
    ("102.7", [], "Abort button clicked - Extraction "),
])
def test_an_abort_ends_the_upload(device, signal, options, answer):
    admin = start_web_device(device, speed=1)
    package = saved(device, zipped({**package_files(admin.read("0.0.1")), "web/a": os.urandom(2_000_000)}))
    (device.fs / "Flash/left.chk").write_text("")
    with subprocess.Popen(admin.command("/lsp/Handlepost.lsp", "-F", f"package=@{package}", *options), stdout=subprocess.PIPE, text=True) as upload:
        wait_for(lambda: float(admin.read(f"{WEB_SLOT}.{signal}")) > 0, "progress")
        assert "602" in admin.page("CheckDeployFolder") and (device.fs / "Flash/Deploy").exists()
        assert admin.write(f"{WEB_SLOT}.102.6=101") == "true"
        assert upload.communicate()[0] == answer
    assert admin.read(f"{WEB_SLOT}.102.6") == "100"
    assert not (device.fs / "Flash/Deploy").exists() and not (device.fs / "Flash/left.chk").exists()
    assert (device.fs / "Flash/Status.txt").read_text() == "0"
