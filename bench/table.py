"""Measures what the project promises about its speed and size, and prints it as one table."""

import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from contextlib import contextmanager
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests/e2e"))
from conftest import PROGRAM, PROJECT, Device, free_port_offset, is_listening, wait_for
from sample_site import SAMPLE, SampleSite

CLOCK_AND_PASS = "[slot 1 communications]\nmap from 100 as u32 = 0.9.0 10.2.6\n"
ORIFICE_SETTINGS = SAMPLE.split("[slot 10 orifice]")[1].split("[slot")[0]
NANOSECONDS = {"ns": 1, "us": 1e3, "ms": 1e6}


def row(what, measured, limit=""):
    print(f"| {what} | {measured} | {limit} |", flush=True)


@contextmanager
def running_site(speed, orifice_runs=1):
    more_runs = "".join(f"[slot {11 + n} orifice]{ORIFICE_SETTINGS}" for n in range(1, orifice_runs))
    with tempfile.TemporaryDirectory() as folder:
        site = SampleSite(Device(Path(folder)), more_runs + CLOCK_AND_PASS).start(speed=speed)
        try:
            yield site
        finally:
            site.device.stop()


def processor_seconds(device):
    threads = Path(f"/proc/{device.process.pid}/task").glob("*/schedstat")
    return sum(int(thread.read_text().split()[0]) for thread in threads) / 1e9


def memory(site):
    site.log_in().read("10.7.19")
    return f"{site.device.memory_kb('VmHWM') / 1024:.1f} MB"


def measure_site():
    with running_site(speed=1) as site:
        start = processor_seconds(site.device)
        time.sleep(60)
        row("processor, the sample site at speed 1", f"{(processor_seconds(site.device) - start) / 60:.2%} of a core", "0.5 %")
        row("memory, the sample site", memory(site), "24 MB")

    for runs in (60, 240):
        with running_site(speed=1, orifice_runs=runs) as site:
            passes = [time.sleep(1) or site.read(102, "I")[0] for _ in range(15)]
            row(f"pass over {runs} orifice runs, register 2.6 (median, worst)",
                f"{statistics.median(passes)} ms, {max(passes)} ms", "5 ms")
            row(f"memory, {runs} runs", memory(site), "64 MB")

    row("one day of the sample site at speed 100000 (`scripts/replay`)", replayed_day(), "5 s")


def replayed_day(runs=3):
    """The program's own run, without the commissioning, as the median of a few; and whether each kept the reference
    records."""
    times = []
    same = True
    for _ in range(runs):
        offset, locks = free_port_offset()
        try:
            done = subprocess.run([PROJECT / "scripts/replay", "--port-offset", str(offset)], capture_output=True,
                                  text=True, check=True, env={**os.environ, "QUENDARIS": str(PROGRAM)})
        finally:
            for lock in locks:
                lock.close()
        times.append(float(re.search(r" in ([0-9.]+) s", done.stderr)[1]))
        same = same and done.stdout == (PROJECT / "tests/e2e/replay-day.sha256").read_text()
    each = ", ".join(f"{seconds:.1f}" for seconds in times)
    return f"{statistics.median(times):.1f} s (median of {each})" + (
        "" if same else ", other records than tests/e2e/replay-day.sha256")


def nanoseconds(program, names):
    """The median of each named benchmark, with their repetitions interleaved."""
    (path,) = PROGRAM.parent.glob(f"bench/**/bench_{program}")
    output = subprocess.run([path, f"--benchmark_filter=^({'|'.join(names)})", "--benchmark_format=json",
                             "--benchmark_repetitions=9", "--benchmark_min_time=0.2",
                             "--benchmark_enable_random_interleaving"], capture_output=True, check=True).stdout
    medians = [run for run in json.loads(output)["benchmarks"] if run.get("aggregate_name") == "median"]
    return [next(run["real_time"] * NANOSECONDS[run["time_unit"]] for run in medians if run["name"].startswith(name))
            for name in names]


# The published reference code of the detail method is not ours to run here. Its times were taken once on a machine
# where our solve at a new state took 283 ns; as a multiple of that solve they hold on any machine.
REFERENCE_SOLVE_NS = 283
REFERENCE_CODE_US = {"aga8DetailCharacterize": 2.96, "speedOfSound": 3.89}


def measure_gas():
    solve, composition, sound = nanoseconds("gasprops", ["aga8DetailSolve", "aga8DetailCharacterize", "speedOfSound"])
    row("an AGA-8 detail solve at a new state", f"{solve:.0f} ns", "1200 ns")
    for what, name, ns in [("an AGA-8 detail characterisation of a new composition", "aga8DetailCharacterize",
                            composition), ("an AGA-10 speed of sound at a new state", "speedOfSound", sound)]:
        reference = REFERENCE_CODE_US[name] * 1e3 / REFERENCE_SOLVE_NS
        row(what, f"{ns / 1e3:.2f} us = {ns / solve:.1f} solves", f"reference code: {reference:.1f} solves")


def measure_pieces():
    for what, program, name, unit, limit in [
        ("a second of 240 orifice runs, in process", "suorifice", "orificePass/fixedAnalysis", "us", "5 ms"),
        ("a float through `readRegister`", "framework", "readFloatRegister", "ns", "60 ns"),
        ("NIST14, a pipeline gas", "nist14", "properties/gasFlowing", "us", ""),
        ("NIST14, a liquid", "nist14", "properties/liquid", "us", ""),
    ]:
        row(what, f"{nanoseconds(program, [name])[0] / NANOSECONDS[unit]:.0f} {unit}", limit)
    measure_gas()
    ours, theirs = nanoseconds("comm", ["ourModbusServer", "libmodbusServer"])
    row("a Modbus TCP read of 100 registers", f"{ours / 1e3:.1f} us", f"libmodbus: {theirs / 1e3:.1f} us")


MODBUS_MAP = "[slot 1 communications]\nmap from 0 as u16 = 7.0.0 to 7.0.99\n"
MODBUS_LOAD = "bench_modbus_load"


def replies_per_second(port, clients, seconds=2):
    (load,) = PROGRAM.parent.glob(f"bench/**/{MODBUS_LOAD}")
    return float(subprocess.run([load, "client", str(port), str(clients), str(seconds)], capture_output=True,
                                check=True, text=True).stdout)


@contextmanager
def modbus_peers():
    """libmodbus's server with a thread a connection and with one thread for all, the canned-reply server and
    pymodbus's, each on a free port of its own."""
    (load,) = PROGRAM.parent.glob(f"bench/**/{MODBUS_LOAD}")
    built = ("libmodbus", "libmodbus-select", "canned")
    reserved = {name: free_port_offset() for name in built + ("pymodbus",)}
    ports = {name: offset + 502 for name, (offset, _locks) in reserved.items()}
    servers = [subprocess.Popen([load, name, str(ports[name])]) for name in built]
    servers.append(subprocess.Popen(["/usr/bin/python3", Path(__file__).parent / "comm/load/pymodbus_server.py",
                                     str(ports["pymodbus"])], stderr=subprocess.DEVNULL))
    try:
        for port in ports.values():
            wait_for(lambda: is_listening(port), "a Modbus peer", seconds=20)
        yield ports
    finally:
        for server in servers:
            server.kill()
            server.wait()


SPIN_AFTER_REPLY_US = 200


def measure_modbus(runs=5):
    """Replies a second reading 100 holding registers, ours from the sample site at speed 1, with and without
    `--spin-after-reply`, the peers' in the same run, servers taking turns; the median of the runs, as a ratio to
    libmodbus."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as spinning, \
            modbus_peers() as ports:
        site = SampleSite(Device(Path(folder)), MODBUS_MAP).start(speed=1)
        spinner = SampleSite(Device(Path(spinning)), MODBUS_MAP).start(
            "--spin-after-reply", str(SPIN_AFTER_REPLY_US), speed=1)
        try:
            ports["ours"] = site.device.port(502)
            ports["ours-spin"] = spinner.device.port(502)
            for clients in (1, 16):
                rates = {name: [] for name in ports}
                for _ in range(runs):
                    for name, port in ports.items():
                        rates[name].append(replies_per_second(port, clients))
                median = {name: statistics.median(values) for name, values in rates.items()}
                ratios = ", ".join(f"{name} {median[name] / median['libmodbus']:.2f}"
                                   for name in ("libmodbus-select", "canned", "pymodbus"))
                # The goal with many clients was set against libmodbus serving them all from one thread.
                goal, against = (1.2, "libmodbus") if clients == 1 else (3, "libmodbus-select")
                for ours, how in (("ours", ""), ("ours-spin", f", spinning {SPIN_AFTER_REPLY_US} us")):
                    row(f"Modbus TCP, {clients} libmodbus client{'s' if clients > 1 else ''} reading 100 registers"
                        f"{how}",
                        f"{median[ours] / median['libmodbus']:.2f} of libmodbus, "
                        f"{median[ours] / median['libmodbus-select']:.2f} of its one-thread server "
                        f"({median[ours]:.0f} a second)",
                        f"goal {goal} of {'libmodbus' if clients == 1 else 'its one-thread server'}: "
                        f"{'met' if median[ours] >= goal * median[against] else 'not met'}; "
                        f"libmodbus 1.00 ({median['libmodbus']:.0f}); {ratios}")
        finally:
            spinner.device.stop()
            site.device.stop()


row("", "Measured", "At most, or the goal")
print("|---|---|---|")
if sys.argv[1:] == ["modbus"]:
    measure_modbus()
else:
    measure_site()
    measure_pieces()
    measure_modbus()
