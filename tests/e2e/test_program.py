"""What only the real process shows: options, signals, the instance lock and restarts."""

import subprocess

import pytest

from conftest import PROGRAM, wait_for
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


def test_a_second_instance_changes_nothing(device):
    device.start(speed=1)
    registry = device.root / "board/registry.ini"
    wait_for(lambda: starts_logged(device) == 1, "the log line")
    before = registry.read_bytes()
    second = run("--root", device.root)
    assert second.returncode == 0 and "another instance" in second.stderr
    assert registry.read_bytes() == before and starts_logged(device) == 1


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
