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
from sample_site import SAMPLE, SampleSite, commission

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

    measure_replayed_days()
    measure_idle_apps()


def replay(site, hours=24):
    """A replayed day of a site, or its first hours, commissioned anew: the seconds of the program's own run, the most
    memory that it held in MiB, the hashes of its records, and the seconds of processor that it took."""
    offset, locks = free_port_offset()
    try:
        done = subprocess.run([PROJECT / "scripts/replay", "--site", PROJECT / site, "--hours", str(hours),
                               "--port-offset", str(offset)],
                              capture_output=True, text=True, check=True,
                              env={**os.environ, "QUENDARIS": str(PROGRAM)})
    finally:
        for lock in locks:
            lock.close()
    found = re.search(r" in ([0-9.]+) s, holding at most ([0-9]+) MiB, using ([0-9.]+) s of processor", done.stderr)
    return float(found[1]), int(found[2]), done.stdout, float(found[3])


SAMPLE_SITE = PROJECT / "site/sample.site"


def measure_replayed_days(runs=3):
    """The day of the sample site and that of the site of every app, taking turns; the median of each, and whether
    the records of each were the same every time (the sample site's as tests/e2e/replay-day.sha256 holds them)."""
    sites = {"sample": "site/sample.site", "every app": "site/every-app.site"}
    times = {name: [] for name in sites}
    peaks = {name: [] for name in sites}
    records = {name: set() for name in sites}
    for _ in range(runs):
        for name, site in sites.items():
            seconds, peak, hashes, _ = replay(site)
            times[name].append(seconds)
            peaks[name].append(peak)
            records[name].add(hashes)
    median = {name: statistics.median(values) for name, values in times.items()}
    each = {name: ", ".join(f"{seconds:.1f}" for seconds in values) for name, values in times.items()}
    kept = records["sample"] == {(PROJECT / "tests/e2e/replay-day.sha256").read_text()}
    row("one day of the sample site at speed 100000 (`scripts/replay`)",
        f"{median['sample']:.1f} s (median of {each['sample']})"
        + ("" if kept else ", other records than tests/e2e/replay-day.sha256"), "5 s")
    row("one day of the site of every app, in turns with the sample site's",
        f"{median['every app']:.1f} s (median of {each['every app']}) = {median['every app'] / median['sample']:.1f}"
        f" times the sample site's" + ("" if len(records["every app"]) == 1 else ", its records not the same each time"),
        "twice the sample site's")
    for name in sites:
        row(f"memory, at most, in the replayed day of {'the sample site' if name == 'sample' else 'the site of every app'}",
            f"{max(peaks[name])} MiB")


# The kinds of app whose thread makes a pass every second, each of them with nothing to do when left as commissioned:
# no inputs, no settings.
IDLE_KINDS = ("valve", "pid", "pad", "shutdown", "pulse", "oil-transfer", "plunger", "gas-lift", "alarms")
IDLE_EACH, IDLE_HOURS = 10, 6


def measure_idle_apps(runs=5):
    """What an app left unconfigured costs a replayed second: the sample site with IDLE_EACH apps of each kind above
    in the slots after its own, taking turns with the sample site alone, the first hours of a day each; the
    difference of the medians of their processor time (user and system), over the apps and the replayed seconds.
    A replay of no hours (the start, the two minutes before the day, the stop) is taken from each site's, so that
    what the apps cost to start and stop is not counted as their seconds."""
    with tempfile.TemporaryDirectory() as folder:
        idle = Path(folder) / "idle-apps.site"
        first = 12  # after the sample site's slots
        slots = range(first, first + IDLE_EACH * len(IDLE_KINDS))
        idle.write_text(SAMPLE_SITE.read_text()
                        + "".join(f"\n[slot {slot} {IDLE_KINDS[n % len(IDLE_KINDS)]}]" for n, slot in enumerate(slots)))
        sites = {"sample": SAMPLE_SITE, "idle": idle}
        used = {name: [] for name in sites}
        bare = {name: [] for name in sites}
        for _ in range(runs):
            for name, site in sites.items():
                used[name].append(replay(site, IDLE_HOURS)[3])
                bare[name].append(replay(site, 0)[3])
    median = {name: statistics.median(values) for name, values in used.items()}
    start = {name: statistics.median(values) for name, values in bare.items()}
    spread = {name: f"{min(values):.2f} to {max(values):.2f}" for name, values in used.items()}
    added = (median["idle"] - start["idle"]) - (median["sample"] - start["sample"])
    each = added / len(slots) / (IDLE_HOURS * 3600) * 1e6
    row(f"a replayed second of an app left unconfigured, {len(slots)} of them beside the sample site",
        f"{each:.2f} us of processor ({median['idle']:.2f} s against {median['sample']:.2f} s over {IDLE_HOURS} h,"
        f" less {start['idle']:.2f} s and {start['sample']:.2f} s without the hours; medians of {runs};"
        f" the runs {spread['idle']} s and {spread['sample']} s)", "1 us")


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
EVERY_APP_HOLDING = 1000  # where the site of every app maps the same hundred holding registers


def replies_per_second(port, clients, seconds=2, address=0):
    (load,) = PROGRAM.parent.glob(f"bench/**/{MODBUS_LOAD}")
    return float(subprocess.run([load, "client", str(port), str(clients), str(seconds), str(address)],
                                capture_output=True, check=True, text=True).stdout)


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


@contextmanager
def every_app_site(folder):
    """The site of every app at speed 1, without the devices that it polls, once its Modbus server answers."""
    device = Device(Path(folder))
    done = commission(device, (PROJECT / "site/every-app.site").read_text())
    assert done.returncode == 0, done.stderr
    device.start(speed=1)
    try:
        wait_for(lambda: is_listening(device.port(502)), "the Modbus server")
        yield device
    finally:
        device.stop()


def measure_modbus(runs=5):
    """Replies a second reading 100 holding registers, ours from the sample site at speed 1, with and without
    `--spin-after-reply`, the peers' in the same run, servers taking turns; the median of the runs, as a ratio to
    libmodbus. With 16 clients the site of every app takes its turn too, read where it maps those registers."""
    with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as spinning, \
            tempfile.TemporaryDirectory() as every, modbus_peers() as ports, every_app_site(every) as all_apps:
        site = SampleSite(Device(Path(folder)), MODBUS_MAP).start(speed=1)
        spinner = SampleSite(Device(Path(spinning)), MODBUS_MAP).start(
            "--spin-after-reply", str(SPIN_AFTER_REPLY_US), speed=1)
        try:
            ports["ours"] = site.device.port(502)
            ports["ours-spin"] = spinner.device.port(502)
            for clients in (1, 16):
                servers = {**ports, "every app": all_apps.port(502)} if clients == 16 else ports
                rates = {name: [] for name in servers}
                for _ in range(runs):
                    for name, port in servers.items():
                        address = EVERY_APP_HOLDING if name == "every app" else 0
                        rates[name].append(replies_per_second(port, clients, address=address))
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
                if clients == 16:
                    row("Modbus TCP, 16 libmodbus clients reading 100 registers of the site of every app",
                        f"{median['every app']:.0f} a second = {median['every app'] / median['ours']:.2f} of the "
                        f"sample site's, in the same turns",
                        "the sample site's rate: " + ("met" if median["every app"] >= median["ours"] else "not met"))
        finally:
            spinner.device.stop()
            site.device.stop()


WEB_LOAD = "bench_web_load"
WEB_PAGE, WEB_FORM = "/lsp/GetValuesFromRegister.lsp", "register=10.7.19"


def answers_per_second(port, clients, cookie="", seconds=2):
    (load,) = PROGRAM.parent.glob(f"bench/**/{WEB_LOAD}")
    return float(subprocess.run([load, "client", str(port), str(clients), str(seconds), WEB_PAGE, WEB_FORM, cookie],
                                capture_output=True, check=True, text=True).stdout)


def session_cookie(client):
    """The Cookie header of a logged-in curl client, from its jar."""
    fields = [line.split("\t") for line in client.jar.read_text().splitlines()]
    return "; ".join(f"{field[5]}={field[6]}" for field in fields if len(field) == 7)


def measure_web(runs=5):
    """Answers a second of a register read by the web page, logged in, each client on one kept-alive connection, ours
    from the sample site at speed 1 and the canned-page server's, taking turns; the medians of the runs."""
    (load,) = PROGRAM.parent.glob(f"bench/**/{WEB_LOAD}")
    offset, locks = free_port_offset()
    canned_port = offset + 80
    canned = subprocess.Popen([load, "canned", str(canned_port)])
    try:
        wait_for(lambda: is_listening(canned_port), "the canned web server")
        with running_site(speed=1) as site:
            cookie = session_cookie(site.log_in())
            ports = {"ours": site.device.port(80), "canned": canned_port}
            median = {}
            for clients in (1, 16):
                rates = {name: [] for name in ports}
                for _ in range(runs):
                    for name, port in ports.items():
                        rates[name].append(answers_per_second(port, clients, cookie if name == "ours" else ""))
                median[clients] = {name: statistics.median(values) for name, values in rates.items()}
            for clients, goal in ((1, 0.6), (16, 0.6)):
                ours, theirs = median[clients]["ours"], median[clients]["canned"]
                row(f"web page {WEB_PAGE.split('/')[-1]}, logged in, {clients} kept-alive client"
                    f"{'s' if clients > 1 else ''}",
                    f"{ours / theirs:.2f} of the canned server ({ours:.0f} a second, canned {theirs:.0f})",
                    f"goal {goal} of the canned server: {'met' if ours >= goal * theirs else 'not met'}"
                    if clients == 1 else "")
            scaling = median[16]["ours"] / median[1]["ours"]
            row("web page, 16 clients against 1", f"{scaling:.2f} times",
                f"goal 4 times: {'met' if scaling >= 4 else 'not met'}")
    finally:
        canned.kill()
        canned.wait()
        for lock in locks:
            lock.close()


row("", "Measured", "At most, or the goal")
print("|---|---|---|")
if sys.argv[1:] == ["modbus"]:
    measure_modbus()
elif sys.argv[1:] == ["web"]:
    measure_web()
elif sys.argv[1:] == ["idle"]:
    measure_idle_apps()
elif sys.argv[1:] == ["days"]:
    measure_replayed_days()
    measure_idle_apps()
else:
    measure_site()
    measure_pieces()
    measure_modbus()
    measure_web()
