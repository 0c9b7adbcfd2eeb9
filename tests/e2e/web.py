"""What the tests of the web server share: curl as its client, and software packages."""

import hashlib
import io
import subprocess
import threading
import zipfile

from conftest import PROGRAM, PROJECT, wait_for

WEB_APP, WEB_SLOT = 88, 4
CONTENT = PROJECT / "qdApp/web/content"
# The same as the build serves it, its pages completed with the pieces that they share.
BUILT_CONTENT = PROGRAM.parent / "qdApp/web/content"
LOGGED_IN = "Response=success,Error=-1"


class Curl:
    """One client, with a cookie jar of its own."""

    def __init__(self, device, name="admin", secure=False):
        self.base = f"https://localhost:{device.port(443)}" if secure else f"http://localhost:{device.port(80)}"
        self.jar = device.root.parent / f"{name}.cookies"
        self.trust = ["--cacert", device.root / "board/cacert.pem"] if secure else []

    def command(self, path, *options):
        words = ["curl", "-s", "--path-as-is", "--max-time", 60, "-b", self.jar, *self.trust, *options]
        return [str(word) for word in words + [self.base + path]]

    def get(self, path, *options):
        """The body; None when there was no answer."""
        # curl empties the jar that it is about to write, and another curl of this client may be reading ours.
        new_jar = self.jar.with_suffix(f".{threading.get_ident()}")
        done = subprocess.run(self.command(path, "-c", new_jar, *options), capture_output=True, text=True, errors="replace")
        if new_jar.exists():
            new_jar.replace(self.jar)
        return done.stdout if done.returncode == 0 else None

    def status(self, path, *options):
        return int(self.get(path, "-o", "/dev/null", "-w", "%{http_code}", *options) or 0)

    def page(self, name, *options, **values):
        """A POST, as the device's own pages send; with the option -G a plain read."""
        fields = [word for item in values.items() for word in ("--data-urlencode", "%s=%s" % item)]
        says_how = any(option in ("-d", "-F", "-G") for option in options)
        return self.get(f"/lsp/{name}.lsp", *options, *(fields or ([] if says_how else ["-d", ""])))

    def log_in(self, user="raviz", password="raviz"):
        return self.page("Authenticate", userName=user, password=password)

    def read(self, addresses, *options):
        return self.page("GetValuesFromRegister", *options, register=addresses)

    def write(self, pairs, *options):
        return self.page("SetValuesInRegister", *options, register=pairs)

    def upload(self, package, *options):
        return self.page("Handlepost", "-F", f"package=@{package}", *options)


def web_log(device):
    """What the web server and its scripts printed: it keeps that in its own log, not on the console."""
    log = device.fs / "HttpTrace.txt"
    return log.read_text(errors="replace") if log.exists() else ""


def times_served(device):
    return web_log(device).count("OK. Ports 80:")


def wait_until_serving(device, starts=1):
    wait_for(lambda: times_served(device) >= starts, "the web server")


def start_web_device(device, apps=None, **options):
    """Returns a client that is logged in as the administrator."""
    device.write_app_table({WEB_SLOT: WEB_APP, **(apps or {})})
    earlier = times_served(device)
    device.start(**options)
    wait_until_serving(device, earlier + 1)
    admin = Curl(device)
    assert admin.log_in() == LOGGED_IN
    assert admin.write(f"{WEB_SLOT}.102.0=60000") == "true"  # a time-out that no other setting has
    return admin


def add_user(device, name, password, role):
    fields = (name, hashlib.sha1(password.encode()).hexdigest().upper(), role)
    (path,) = device.fs.glob("qdData/[Ss]hared/webuser.cfg")
    with path.open("ab") as users:
        users.write(b"".join(field.encode().ljust(65, b"\0") for field in fields))


def package_files(part_number):
    """A package that installs the built-in pages as version 7.1 of the content folder."""
    files = {f"web/{path.relative_to(BUILT_CONTENT)}": path.read_bytes() for path in BUILT_CONTENT.rglob("*") if path.is_file()}
    return {**files, "FlashPartNumber": f"1234567,{part_number}", "web/version.txt": "7.1", "web/Webcontent.zip": "-"}


def zipped(files, compression=zipfile.ZIP_DEFLATED):
    """`files` maps names, or ZipInfo objects, to contents; None leaves a file out."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, content in files.items():
            if content is not None:
                archive.writestr(name, content)
    return buffer.getvalue()
