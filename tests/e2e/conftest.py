"""Runs the built program (named by $QUENDARIS, else the release build) on a temporary root with free ports."""

import fcntl
import os
import random
import socket
import subprocess
import time
from pathlib import Path

import pytest

PROJECT = Path(__file__).resolve().parents[2]
PROGRAM = Path(os.environ.get("QUENDARIS", PROJECT / "build/release/quendaris"))

SLOTS = 254
SYSTEM_APP, SPARE = 0, 255
DEVICE_PORTS = (80, 443, 502)
# A test that hands a port to a device holds a lock on the file of that number here, until the device is gone. Devices
# of tests that run side by side, the unit tests' too, would otherwise pick the same port now and then: a port that is
# free when it is picked can be taken by another before the device gets to listen on it.
PORT_LOCKS = Path(os.environ.get("TMPDIR") or "/tmp") / "quendaris-ports"


def wait_for(condition, what, seconds=180):
    """Returns the condition's first true result. The time allowed is generous: it is spent only by a test that fails,
    and a machine that runs the sanitizer builds beside other work can take a minute for what takes a second alone."""
    deadline = time.monotonic() + seconds
    while not (result := condition()):
        assert time.monotonic() < deadline, f"gave up waiting for {what}"
        time.sleep(0.02)
    return result


def is_listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


def reserve_ports(offset):
    """Returns the locks of the device's ports under that offset, or nothing if another test holds one of them."""
    PORT_LOCKS.mkdir(exist_ok=True)
    locks = []
    for port in DEVICE_PORTS:
        locks.append(lock := (PORT_LOCKS / str(offset + port)).open("a"))
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            for taken in locks:
                taken.close()
            return []
    return locks


def free_port_offset():
    """Returns an offset under which the device's ports are free and reserved, and the locks that reserve them."""
    while True:
        offset = random.SystemRandom().randrange(11000, 22000)  # below the ports that the host hands out by itself
        if locks := reserve_ports(offset):
            if not any(is_listening(offset + port) for port in DEVICE_PORTS):
                return offset, locks
            for lock in locks:
                lock.close()


class Device:
    """A root folder, and the program that runs on it."""

    def __init__(self, folder):
        self.root = folder / "device"
        self.fs = self.root / "fs"
        self.offset, self._port_locks = free_port_offset()
        self.process = None
        self._console = folder / "console.txt"

    def release_ports(self):
        for lock in self._port_locks:
            lock.close()

    def port(self, device_port):
        return self.offset + device_port

    def console(self):
        return self._console.read_text(errors="replace") if self._console.exists() else ""

    def write_app_table(self, apps):
        """Gives a new root the system app and `apps`, which maps slots to type codes."""
        types = {0: SYSTEM_APP, **apps}
        (self.fs / "qdData").mkdir(parents=True, exist_ok=True)
        records = (bytes([types.get(slot, SPARE)]).ljust(66, b"\0") for slot in range(SLOTS))
        (self.fs / "qdData/appTable.cfg").write_bytes(b"".join(records))

    def start(self, *options, speed=10):
        """Returns when start-up is complete."""
        log = self.fs / "qdData/Startup.log"
        log.unlink(missing_ok=True)
        command = [PROGRAM, "--root", self.root, "--port-offset", self.offset, "--speed", speed, *options]
        with self._console.open("ab") as console:
            self.process = subprocess.Popen([str(word) for word in command], stdout=console, stderr=subprocess.STDOUT)

        def is_complete():
            assert self.process.poll() is None, self.console()
            return log.exists() and b"Startup Complete." in log.read_bytes()

        wait_for(is_complete, "the start-up")

    def stop(self):
        """The orderly shutdown, which must succeed: a sanitizer's finding shows in the exit code."""
        process, self.process = self.process, None
        process.terminate()
        try:
            assert process.wait(60) == 0, self.console()
        finally:
            process.kill()

    def kill(self):
        """A power cut."""
        process, self.process = self.process, None
        process.kill()
        process.wait()

    def memory_kb(self, figure="VmRSS"):
        status = Path(f"/proc/{self.process.pid}/status").read_text()
        return int(status.split(figure + ":")[1].split()[0])


@pytest.fixture
def device(tmp_path):
    """Not started yet, so that a test can prepare its root."""
    made = Device(tmp_path)
    yield made
    try:
        if made.process:
            made.stop()
    finally:
        made.release_ports()
