"""The pump interface and its drives, played by pymodbus on a pseudo-terminal or over TCP, reached through Modbus."""

import pytest

from conftest import wait_for
from modbus_site import Site, playing

PUMPS = 5  # slot
PUMP_INTERFACE = 16
RTU_HOST, TCP_CLIENT = 9, 11
DRIVE_PORT = 502  # of the drives' TCP server, under the device's offset


@pytest.fixture
def site(device, tmp_path):
    made = Site(device, tmp_path, {PUMPS: PUMP_INTERFACE})
    yield made
    made.close()


def drives(framing, place, folder, stations=1):
    return playing("pump_drive.py", framing, place, folder, stations, line=None if framing == "tcp" else place)


def read(site, array, index):
    return site.read((PUMPS, array, index))


def text(site, index):
    return site.read_text((PUMPS, 106, index))


def commands(folder):
    log = folder / "commands"
    return [tuple(map(int, line.split())) for line in log.read_text().splitlines()] if log.exists() else []


def connect(site, protocol, port_name, mode=1):
    for register, value in {(0, 2): 7, (1, 0): 1000, (0, 6): protocol, (3, 3): port_name}.items():
        site.write((PUMPS, *register), value)
    site.write((PUMPS, 104, 12), 1.0)  # scale factor 1
    # A contract hour half a day away from the device's clock, so that no count of the day starts again meanwhile.
    hour = int(site.read((0, 9, 0)) % 86400 // 3600)
    site.write((PUMPS, 100, 4), (hour + 12) % 24)
    site.write((PUMPS, 100, 2), mode)


def settle(folder, lines):
    (folder / "words").write_text("".join(f"{line}\n" for line in lines))


# The fast read's answer: 480 V at 43, 1234 at 47 (times scale factor 1), a time code of 20 (2.0 s, times 0.1) in the
# high byte of 52 with 0xAB in its low byte, 1000 at 54 (times 0.569) and 12345 at 58 (times 0.01).
FAST_ANSWER = ["1 43 480", "1 47 1234", "1 52 0x14AB", "1 58 12345"]
DECODED = {(104, 112): 480, (104, 111): 1234, (104, 310): 1.0, (104, 311): 0xAB, (102, 207): 0x14, (104, 313): 123.45}


def test_a_drive_on_a_pseudo_terminal_is_read_started_stopped_lost_and_found(site, tmp_path):
    settle(tmp_path, FAST_ANSWER)
    connect(site, RTU_HOST, "COM1:")
    with drives("rtu", site.cable.peer_end, tmp_path):
        for (array, index), value in DECODED.items():
            wait_for(lambda: read(site, array, index) == pytest.approx(value, abs=1e-4), f"{array}.{index}", 30)
        assert read(site, 100, 109) == 1  # communicating
        assert text(site, 1) == "STOP"

        site.write((PUMPS, 100, 100), 7)  # a manual start
        wait_for(lambda: text(site, 1) == "RUN", "the run state", 30)
        assert commands(tmp_path) == [(1, 170)]
        assert read(site, 104, 119) == 200  # the drive's current
        site.write((PUMPS, 100, 100), 6)
        wait_for(lambda: text(site, 1) == "STOP", "the stop", 30)
        assert commands(tmp_path) == [(1, 170), (1, 221)]
        assert read(site, 102, 5) == 1 and read(site, 102, 6) == 1  # starts and stops today

        # A drive that answers its fast read with an exception: the request's status, and no value changes.
        settle(tmp_path, ["refuse 1", "1 43 999"])
        wait_for(lambda: read(site, 108, 2) == 2, "the exception", 30)
        assert read(site, 108, 22) == 2
        assert read(site, 104, 112) == 480
        settle(tmp_path, FAST_ANSWER)
        wait_for(lambda: read(site, 108, 2) == 0, "the answer again", 30)

    wait_for(lambda: read(site, 100, 109) == 0, "the loss of the drive", 60)
    assert read(site, 111, 0) == 13  # the loss of communication,
    assert text(site, 5) == "Pump Fault"  # under the text that the screens have always shown for it
    with drives("rtu", site.cable.peer_end, tmp_path):
        wait_for(lambda: read(site, 100, 109) == 1, "the drive back", 60)


def test_thirty_more_pumps_on_one_line_each_get_their_own_values(site, tmp_path):
    count = 31
    settle(tmp_path, [f"{p + 1} 43 {100 + p}" for p in range(count)] + [f"{p + 1} 52 0x1400" for p in range(count)])
    site.write((PUMPS, 255, 0), count)
    for p in range(count):
        site.write((PUMPS, 100, p * 1000 + 2), 1)
    connect(site, RTU_HOST, "COM1:")
    with drives("rtu", site.cable.peer_end, tmp_path, count):
        for p in range(count):
            wait_for(lambda: read(site, 104, p * 1000 + 112) == 100 + p, f"pump {p + 1}", 60)
        site.write((PUMPS, 100, 30 * 1000 + 100), 7)
        wait_for(lambda: read(site, 100, 30 * 1000 + 104) == 1, "the last pump running", 60)
        assert commands(tmp_path) == [(31, 170)]


def test_in_auto_a_tripped_drive_is_reset_started_again_and_stopped_after_its_run_time(site, tmp_path):
    settle(tmp_path, FAST_ANSWER)
    for register, value in {(100, 28): 1, (100, 15): 1, (102, 11): 0, (102, 9): 1, (100, 10): 5}.items():
        site.write((PUMPS, *register), value)
    connect(site, RTU_HOST, "COM1:", mode=2)
    with drives("rtu", site.cable.peer_end, tmp_path):
        wait_for(lambda: text(site, 1) == "RUN", "the start", 30)
        assert read(site, 111, 0) == 128 + 5  # started for its run time
        settle(tmp_path, FAST_ANSWER + ["trip 1"])
        wait_for(lambda: [word for _, word in commands(tmp_path)][-2:] == [119, 170], "the reset and the start", 60)
        wait_for(lambda: text(site, 1) == "RUN", "running again", 30)
        site.write((PUMPS, 102, 11), 5)  # a stop now holds for five minutes
        wait_for(lambda: text(site, 1) == "STOP", "the stop after its run time", 60)
    words = [word for _, word in commands(tmp_path)]
    assert set(words) == {170, 119, 221}
    assert words[-1] == 221
    events = [int(read(site, 111, k)) for k in range(25)]
    codes = [code for code in reversed(events) if code]
    for code in (128 + 5, 15, 14, 5):  # started, stopped while faulted, fault cleared, stopped for its run time
        assert code in codes
        codes = codes[codes.index(code):]
    assert read(site, 102, 13) == 1  # a stop while faulted today


def test_the_tcp_client_reads_a_drive_and_everything_outlives_a_restart(site, tmp_path):
    settle(tmp_path, FAST_ANSWER)
    port = site.device.port(DRIVE_PORT) + 1
    connect(site, TCP_CLIENT, f"127.0.0.1/{port}")
    site.write((PUMPS, 106, 0), "Well 7 ESP")
    site.write((PUMPS, 104, 1), 120.5)
    with drives("tcp", port, tmp_path):
        wait_for(lambda: read(site, 104, 112) == 480, "the answer over TCP", 30)
        site.write((PUMPS, 100, 100), 7)
        wait_for(lambda: text(site, 1) == "RUN", "the start over TCP", 30)
        site.restart()
        wait_for(lambda: read(site, 100, 109) == 1, "the drive again after the restart", 30)
        assert text(site, 0) == "Well 7 ESP"
        assert read(site, 104, 1) == 120.5
        assert read(site, 102, 5) == 1  # starts today
        assert read(site, 0, 6) == TCP_CLIENT
