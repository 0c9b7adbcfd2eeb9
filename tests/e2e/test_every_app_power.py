"""The site of every app, with its peers, cut off in the middle of a replayed day and started again: what it measured,
counted and was told before the cut is all there at the end of the day. Both cuts fall in the tank's load-out, and the
second in the second after the shutdown tripped."""

import struct
import time

import pytest

from conftest import Device, wait_for
from sample_site import commission, set_input
from test_every_app import (DAY, DAY_START, PID, PLACED, PLUNGER, RUNS, SHUTDOWN, SHUTDOWN_STATE, SITE, START, TRIPPED,
                            clock, log_in, modbus, peers, state)
from test_site_power import log_records
from test_web_records import records_of

CUT_AT = 10 * 3600 + 1800  # seconds into the day: half way through an hour, with the plunger well mid-cycle
# Each of the two cuts costs the second or two that the power is off and those of the start, until the apps have passed
# their start gate: no app measures while the device is off or starting, as on a real board. 17 or 18 s in all on this
# machine under a moderate load; the start at speed 1 takes what the host's load makes of it. What was measured before
# a cut is all kept, but for the second in progress, and the rest of the day's seconds are all in its records. As every
# run was off for the same seconds, they lose the same, within the second in progress of each cut.
SECONDS_LOST_AT_MOST = 60
SECONDS_APART_AT_MOST = 2
# The system's event log and the alarm log, with the number of records that each holds. The runs' event logs are read
# through the web.
LOGS = {"qdData/Event.log": 400, "qdData/Alarms/AlarmLog.alm": 500}
ALARMS, HIGH_PRESSURE = 9, 0  # the alarm app, and its definition of a high static pressure
PULSES, OIL_TRANSFER = 28, 29
LINEAR_FAMILY = {11, 15, 18}  # the runs that keep their accumulated volume in 7.8; the others in 7.6

# What only grows through the day, as "slot.array.index".
COUNTED = {
    **{f"{PLACED[run]} {run}: accumulated volume": f"{run}.7.{8 if run in LINEAR_FAMILY else 6}" for run in RUNS},
    **{f"{PLACED[run]} {run}: accumulated energy": f"{run}.3.84" for run in RUNS},
    "plunger: total cycles": f"{PLUNGER}.29.1",
    "plunger: arrivals today": f"{PLUNGER}.29.4",
    "plunger: open and closed today": f"{PLUNGER}.29.2",
    "pulses: long-term volume": f"{PULSES}.3.3",
    "pulses: today's volume": f"{PULSES}.3.4",
    "pulses: seconds since the reset": f"{PULSES}.2.3",
    "oil transfer: run minutes of the day": f"{OIL_TRANSFER}.3.11",
    "oil transfer: off minutes of the day": f"{OIL_TRANSFER}.3.12",
    "oil transfer: level reads of the day": f"{OIL_TRANSFER}.3.23",
    "alarms: next log sequence number": f"{ALARMS}.120.0",
}
PID_OUTPUT, PID_VALUE = f"{PID}.252.23", f"{PID}.252.19"
PLUNGER_STATE = f"{PLUNGER}.1.18"
SHUTDOWN_NOW = f"{SHUTDOWN}.1.17~{SHUTDOWN}.3.0~{SHUTDOWN}.8.0~{SHUTDOWN}.8.1"  # state, latch, the log's two newest
WELL_SHUT = f"{PLUNGER}.1.18~{PLUNGER}.1.15"  # the plunger's state and why it failed
TICKET = "~".join(f"{OIL_TRANSFER}.{register}" for register in ("3.9", "4.6", "4.7", "4.10", "3.7", "3.8"))
PLUNGER_STEP_TIME = f"{PLUNGER}.4.2~{PLUNGER}.4.1"  # the seconds of its step so far, and of the whole step
ALARM_NOW = f"{ALARMS}.122.{HIGH_PRESSURE}~{ALARMS}.132.{HIGH_PRESSURE}"  # in alarm, and not yet acknowledged


def read_flowing(client):
    """The accumulated volumes of the orifice and turbine runs from the station's map, each with its run's volume a
    second, and the device's seconds just before and just after the read: at full speed the device goes on by a few
    seconds between two requests, more on a busy host."""
    before = clock(client)
    words = client.read_holding_registers(0, 20, slave=1).registers
    floats = struct.unpack(">10f", struct.pack(">20H", *words))
    return {"orifice": (floats[6], floats[3] / 86400), "turbine": (floats[9], floats[7] / 86400)}, (before, clock(client))


def read_counted(admin):
    return dict(zip(COUNTED, map(float, admin.read("~".join(COUNTED.values())).split("~"))))


def table(text):
    """The records of an export, each as a map from its column's name."""
    return [{name.strip(): value.strip() for name, value in record.items()} for record in records_of(text)]


def exports(admin):
    """Every closed hourly, daily and event record of every run, by the page and the run."""
    pages = ("CollectLogTubeData", "CollectDailyTubeData", "CollectEventTubeData")
    return {(page, run): table(admin.page(page, slot=run, n=0)) for page in pages for run in RUNS}


def kept_logs(device):
    return {file: log_records(device, file, capacity) for file, capacity in LOGS.items()}


def device_second_at_the_cut(device):
    """Lockstep time keeps its distance from the host's clock in this file, so that a start goes on from there."""
    offset = int((device.root / "board/clock-offset.txt").read_text().split()[0])
    return int(time.time()) + offset


def change_and_acknowledge(device):
    """A setting that the system's event log records, the pulse accumulator's window; and the orifice run's 500 psia,
    above a limit brought down to 400, in alarm, which the operator acknowledges."""
    admin = log_in(device)
    assert admin.write(f"{PULSES}.1.0=120") == "true"
    assert admin.write(f"{ALARMS}.126.{HIGH_PRESSURE}=400") == "true"
    wait_for(lambda: admin.read(ALARM_NOW) == "1~1", "the alarm")
    assert admin.write(f"{ALARMS}.132.{HIGH_PRESSURE}=0") == "true"
    assert admin.read(ALARM_NOW) == "1~0"


@pytest.fixture(scope="module")
def cut(tmp_path_factory):
    """The day replayed at full speed with the transmitter and the pump drive and cut off mid-day; started again at
    speed 1 to see what it kept, tripped over the wellhead pressure and cut again at once, now with each write synced;
    then run to the end of the day, and started after that day at speed 1. The tank gauge follows the device's clock."""
    folder = tmp_path_factory.mktemp("every-app-power")
    device = Device(folder)
    seen = {}
    try:
        done = commission(device, SITE)
        assert done.returncode == 0, done.stderr
        with peers(folder, device) as serial:
            device.start("--start-at", START, *serial, speed=100000)
            change_and_acknowledge(device)
            client = modbus(device)
            wait_for(lambda: clock(client) >= DAY_START + CUT_AT - 3 * 3600, "hours before the cut", 300)
            seen["records"] = exports(log_in(device))
            wait_for(lambda: clock(client) >= DAY_START + CUT_AT, "the moment of the cut", 300)
            admin = log_in(device)
            seen["counted"] = read_counted(admin)
            seen["plunger read after"] = clock(client)
            read = admin.read(f"{PID_OUTPUT}~{PLUNGER_STATE}~{PLUNGER_STEP_TIME}")
            seen["pid"], seen["plunger"], *step = read.split("~")
            seen["plunger step left"] = int(step[1]) - int(step[0])
            seen["flowing"], seen["read at"] = read_flowing(client)
            device.kill()
            seen["cut at"] = device_second_at_the_cut(device)
            client.close()
            seen["logs"] = kept_logs(device)

            device.start(*serial, speed=1)
            client = modbus(device)
            seen["flowing after"], _ = read_flowing(client)  # as the start found them, before the runs measure
            admin = log_in(device)
            seen["counted after"], seen["plunger after"] = read_counted(admin), admin.read(PLUNGER_STATE)
            # The loop's first passes: it reads its process value once the apps have passed their start gate.
            wait_for(lambda: float(admin.read(PID_VALUE)) > 0, "the loop's first pass", 60)
            start, outputs = clock(client), []
            wait_for(lambda: outputs.append(float(admin.read(PID_OUTPUT))) or clock(client) > start + 3, "three passes")
            seen["pid after"], seen["alarm after"] = outputs, admin.read(ALARM_NOW)
            # The pressure trips the shutdown, goes back, and the power goes before the second is out.
            set_input(device, "analog_input_4", 950)
            wait_for(lambda: state(client, SHUTDOWN_STATE) == TRIPPED, "the trip", 30)
            set_input(device, "analog_input_4", 480)
            device.kill()
            client.close()

            seen["cut again at"] = device_second_at_the_cut(device)
            rest = DAY_START + 86400 + 10 - seen["cut again at"]
            device.start(*serial, "--stop-after", rest, speed=100000)
            process, device.process = device.process, None
            assert process.wait(300) == 0, device.console()
        device.start("--start-at", "01/17/24 00:00:30", speed=1)
        yield device, log_in(device), seen
    finally:
        if device.process:
            device.stop()
        device.release_ports()


def opened(record):
    return record.get("Date/Time") or record["Start Date/Time"]


def test_every_run_kept_each_hour_once_and_its_day_is_the_sum_of_them(cut):
    _, admin, seen = cut
    hours_cut = {f"{(seen[moment] - DAY_START) // 3600:02}" for moment in ("cut at", "cut again at")}
    lost = {}
    for run in RUNS:
        hours = [r for r in table(admin.page("CollectLogTubeData", slot=run, n=0)) if opened(r).startswith(DAY)]
        assert [opened(r) for r in hours] == [f"{DAY} {hour:02}:00:00" for hour in range(24)], PLACED[run]
        (day,) = [r for r in table(admin.page("CollectDailyTubeData", slot=run, n=0)) if opened(r).startswith(DAY)]
        for field in ("Period Time", "Flow Time"):
            assert int(day[field]) == sum(int(hour[field]) for hour in hours), (PLACED[run], field)
        volume = "Net Standard Volume" if "Net Standard Volume" in day else "Volume"
        summed = sum(float(hour[volume]) for hour in hours)  # each to three places
        assert float(day[volume]) == pytest.approx(summed, rel=1e-5, abs=0.02), PLACED[run]
        # Only the hours of the cuts are short, by the seconds that the device was off or starting.
        short = {opened(r)[-8:-6]: 3600 - int(r["Period Time"]) for r in hours if r["Period Time"] != "3600"}
        assert short and set(short) <= hours_cut and sum(short.values()) <= SECONDS_LOST_AT_MOST, (short, hours_cut)
        lost[run] = sum(short.values())
    assert max(lost.values()) - min(lost.values()) <= SECONDS_APART_AT_MOST, lost


def test_the_cut_cost_at_most_the_second_in_progress(cut):
    """A run that was not cut would have counted every second up to the cut; this one may lose the second in progress,
    and either second can be one out, as the host's second may turn between a read and the step that it saw."""
    _, _, seen = cut
    first, last = seen["read at"]
    fewest, most = seen["cut at"] - last, seen["cut at"] - first  # seconds from the read to the cut
    for run, (before, per_second) in seen["flowing"].items():
        kept, _ = seen["flowing after"][run]
        rounding = 2 * abs(kept) * 2**-23  # both totals are read as 32-bit floats
        lowest, highest = before + per_second * (fewest - 3), before + per_second * (most + 2)
        assert lowest - rounding <= kept <= highest + rounding, (run, (kept - before) / per_second, fewest, most)


def test_what_was_recorded_before_the_cut_is_still_there_as_it_was(cut):
    device, admin, seen = cut
    now = exports(admin)
    for (page, run), records in seen["records"].items():
        # Those that a full ring has written over since are gone by design: the nozzle run logs every change that
        # its transmitter reports.
        oldest = min(int(record["SN"]) for record in now[page, run])
        kept = [record for record in records if int(record["SN"]) >= oldest]
        assert all(record in now[page, run] for record in kept), (page, PLACED[run])
    logs = kept_logs(device)
    for file, records in seen["logs"].items():
        assert records and records.items() <= logs[file].items(), file


def test_no_total_or_count_went_back_and_each_carried_on_from_the_cut(cut):
    _, admin, seen = cut
    before, after, end = seen["counted"], seen["counted after"], read_counted(admin)
    assert [name for name, value in after.items() if value < before[name]] == [], (before, after)
    # Through the day's end too, but for the counts of the day, which start again at midnight.
    lasting = [name for name in COUNTED if "today" not in name and "of the day" not in name]
    assert [name for name in lasting if end[name] < after[name]] == [], (after, end)
    # The plunger well is in the step of its cycle where it was, unless that step's time ran out between the read and
    # the cut (the day runs thousands of times faster than the test), and the control valve where the loop had it: a
    # start used to close it for the loop's first pass, and then kick it open.
    if seen["plunger after"] != seen["plunger"]:
        assert seen["cut at"] - seen["plunger read after"] >= seen["plunger step left"], seen
    assert seen["pid after"] == [pytest.approx(float(seen["pid"]), abs=0.01)] * len(seen["pid after"])


def test_an_alarm_acknowledged_before_the_cut_stays_so_in_the_log(cut):
    """A start ends every alarm, as the alarm app's own page says: a condition that still holds after it is reported
    again as a new alarm, with a log record of its own, and asks to be acknowledged anew. What the operator did before
    the cut is not undone: the records of the log from before it are all kept (the test above), and its numbers go
    on."""
    _, admin, seen = cut
    sequence = "alarms: next log sequence number"
    assert seen["counted"][sequence] >= 1, "the alarm before the cut"
    assert seen["alarm after"] == "1~1", "the alarm again after the start"
    assert read_counted(admin)[sequence] > seen["counted after"][sequence] >= seen["counted"][sequence]


def test_a_trip_just_before_a_cut_holds_and_keeps_the_well_shut_in(cut):
    """Nobody reset the shutdown: it is tripped at the end of the day as in the second of the cut, with nothing in its
    log since the trip (the orderly stop that ended the day saved the files before it shut the site down, and that
    shutdown is not kept), and the plunger well that it shut in is still shut in, for the reason it was told."""
    _, admin, seen = cut
    assert admin.read(SHUTDOWN_NOW).split("~")[:3] == ["4", "1", "Wellhead / SHUT/HI AI[1]"]
    # A well released after the cut would have cycled on through the day, once every hour and a half.
    cycles = "plunger: total cycles"
    assert read_counted(admin)[cycles] <= seen["counted after"][cycles] + 1
    assert admin.read(WELL_SHUT) == "0~8", "shut in, and told of the stop at the day's end"


def test_the_load_out_across_both_cuts_is_ticketed_whole(cut):
    """The gauge's tank lost 36 inches from 10:00 on, half an inch a minute, 180 barrels by its strapping; the cuts came
    half an hour into it, and no part of it is in no ticket. A minute in which the tank app had no new level (at the
    replay's speed its polls can fall further apart than a minute) may end a transfer and start the next, so the day
    may count it in two tickets; across the cuts alone it is one. A ticket opens at the tank's reference level, which a
    first small fall, seen while the tank still looked idle, may have taken a few thousandths of an inch lower."""
    _, admin, seen = cut
    count, opening, closing, gross, start, end = admin.read(TICKET).split("~")
    transferred = float(admin.read(f"{OIL_TRANSFER}.1.46"))  # by the day's tickets, as the day closed
    assert transferred == pytest.approx(180, abs=0.05)
    assert float(closing) == pytest.approx(114, abs=0.01)
    if int(count) == 1:
        assert float(opening) == pytest.approx(150, abs=0.01) and float(gross) == pytest.approx(180, abs=0.05)
        assert DAY_START + 10 * 3600 <= int(start) < DAY_START + 10 * 3600 + 600 < seen["cut at"] < int(end)
