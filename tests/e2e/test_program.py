"""What only the real process shows: options, signals, the instance lock and restarts."""

import subprocess

import pytest

from conftest import PROGRAM, PROJECT, is_listening, wait_for
from web import start_web_device


def run(*options):
    return subprocess.run([PROGRAM, *map(str, options)], capture_output=True, text=True, timeout=60)


def starts_logged(device):
    return (device.fs / "qdData/System.log").read_bytes().count(b"Startup Complete.")


def test_an_empty_folder_becomes_a_device(device):
    device.start(speed=50)
    wait_for(lambda: starts_logged(device) == 1, "the log line")
    sizes = {"appTable.cfg": 16764, "System.cfg": 627, "Event.log": 170000, "Security.log": 10010}
    assert {name: (device.fs / "qdData" / name).stat().st_size for name in sizes} == sizes
    assert (device.root / "board/display.txt").read_text().startswith("Quendaris.exe Startup")
    shown = subprocess.run([PROJECT / "scripts/log", device.fs / "qdData/System.log"], capture_output=True, text=True)
    assert shown.returncode == 0 and " Startup Complete.\n" in shown.stdout and "\0" not in shown.stdout


def test_the_log_script_shows_a_ring_that_has_wrapped_oldest_first(tmp_path):
    def line(stamp, text):
        return f"01/02/26 03:04:{stamp:02} ".encode() + text.encode().ljust(80, b"\0") + b"\r\n"

    # Three lines a ring, five written: the fourth and fifth took the places of the first and second.
    ring = tmp_path / "Three.log"
    ring.write_bytes(line(4, "fourth") + line(5, "fifth") + line(3, "third") + b"5".ljust(10))
    shown = subprocess.run([PROJECT / "scripts/log", ring], capture_output=True, text=True)
    assert shown.stdout.splitlines() == [f"01/02/26 03:04:0{n} {word}" for n, word in ((3, "third"), (4, "fourth"), (5, "fifth"))]
    assert subprocess.run([PROJECT / "scripts/log", PROJECT / "README.md"], capture_output=True).returncode == 1


def test_a_second_instance_changes_nothing(device):
    device.start(speed=1)
    registry = device.root / "board/registry.ini"
    wait_for(lambda: starts_logged(device) == 1, "the log line")
    before = registry.read_bytes()
    second = run("--root", device.root)
    # A service manager must not take the second for a good start.
    assert second.returncode == 2 and "another instance" in second.stderr
    commissioned = subprocess.run([PROGRAM.with_name("commission"), PROJECT / "site/sample.site", device.root],
                                  capture_output=True, text=True)
    assert commissioned.returncode == 1 and "stop it first" in commissioned.stderr
    assert registry.read_bytes() == before and starts_logged(device) == 1


def test_the_advice_on_an_empty_folder_makes_a_device_that_keeps_its_port_offset(device):
    device.start(speed=50)
    device.stop()
    program, site, root = device.console().split("make one with: ", 1)[1].split()[:3]
    assert (program, root) == ("build/release/commission", str(device.root))
    made = subprocess.run([PROGRAM.with_name("commission"), PROJECT / site, root, "--port-offset", str(device.offset)],
                          capture_output=True, text=True)
    assert made.returncode == 0, made.stderr
    with subprocess.Popen([PROGRAM, "--root", device.root], stderr=subprocess.PIPE, text=True) as started:
        try:
            wait_for(lambda: started.poll() is None and is_listening(device.port(502)), "Modbus on the kept offset")
        finally:
            started.terminate()
        assert started.wait(60) == 0
        assert f"Modbus TCP listens on 127.0.0.1:{device.port(502)}" in started.stderr.read()


def test_a_start_that_died_is_tried_again_at_the_next(device):
    with subprocess.Popen([PROGRAM, "--root", device.root, "--port-offset", str(device.offset)]) as dying:
        wait_for((device.fs / "qdData/appTable.cfg").exists, "the start-up to begin")
        dying.kill()
    device.start(speed=50)
    log = (device.fs / "qdData/System.log").read_bytes()
    assert b"Last start never completed" in log and b"Entering Device Loader" not in log


BAD_OPTIONS = [["--speed", 0], ["--serial", "COM1"], ["--listen", "x"], ["--what"], ["--root", "/proc/x"]]
# A clock that the device's own format does not give back as it stands, and a stop that real time could not keep.
BAD_OPTIONS += [["--start-at", "2024-01-15 08:00"], ["--start-at", "01/32/24 08:00:00"], ["--stop-after", 60]]


@pytest.mark.parametrize("options", BAD_OPTIONS)
def test_a_bad_option_is_one_line(options):
    result = run(*options)
    assert result.returncode == 2 and len(result.stderr.splitlines()) == 1


def test_reset_keeps_the_process_and_shutdown_ends_it(device):
    start_web_device(device).write("0.7.5=1")
    wait_for(lambda: starts_logged(device) == 2, "the second start")
    assert device.process.poll() is None
    device.stop()

    start_web_device(device).write("0.7.4=1")
    assert device.process.wait(60) == 0
